#pragma once
// A small site in a folder tree, with everything a tree run must cope with: an
// index.html in every folder, pages that name each other across folders (plain, with
// "..", "/"-rooted, with a query and a fragment), a page whose <base href> points
// elsewhere, files the filter does not take (in a folder of their own too), a folder to
// exclude, a hidden folder, a link to a folder that loops back, a link to a file, and
// the destination inside the source.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace quillmere::support {

// Every page mentions "Quillmere" once, so a one-keyword list links each of them.
inline std::string SitePage(const std::string& title, const std::string& links, const std::string& head = "") {
  return "<html><head><title>" + title + "</title>" + head + "</head>\n<body>\n<p>" + title +
         " by Quillmere.</p>\n" + links + "\n</body></html>\n";
}

// Writes the site into `root`/site and returns that folder. Its destination folder
// `root`/site/out exists (empty).
inline std::string MakeSiteTree(const std::string& root) {
  const std::string site = root + "/site";
  for (const char* folder : {"", "/blog", "/blog/2024", "/shop", "/shop/img", "/drafts", "/.hidden", "/out"}) {
    ::mkdir((site + folder).c_str(), 0777);
  }
  WriteFile(site + "/index.html", SitePage("Home", "<a href=\"about.htm\">About</a> <a href=\"shop/offers.htm\">"
                                                   "Offers</a> <a href=\"/blog/2024/post.htm?x=1#c\">Post</a>"));
  WriteFile(site + "/about.htm", SitePage("About", "<a href=\"./shop/index.html\">Shop</a>"));
  WriteFile(site + "/notes.txt", "Notes on Quillmere\r\nsecond line\r\n");
  WriteFile(site + "/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  WriteFile(site + "/style.css", "body { color: black }\n");
  WriteFile(site + "/blog/index.html", SitePage("Blog", "<a href=\"2024/post.htm\">Post</a>"));
  WriteFile(site + "/blog/2024/post.htm",
            SitePage("Post", "<a href=\"../../shop/offers.htm#a\">Offers</a> <a href=\"../../about.htm\">About</a> "
                             "<a href=\"https://example.com/about.htm\">Far</a>"));
  WriteFile(site + "/blog/2024/based.htm",
            SitePage("Based", "<a href=\"../../about.htm\">About</a>", "<base href=\"https://example.com/\">"));
  WriteFile(site + "/shop/index.html", SitePage("Shop", "<a href=\"../about.htm\">About</a> <a href=\"offers.htm"
                                                        "?q=1\">Offers</a> <a href=\"/shop/offers.htm\">Again</a>"));
  WriteFile(site + "/shop/offers.htm", SitePage("Offers", "<a href=\"../index.html\">Home</a>"));
  WriteFile(site + "/shop/img/photo.jpg", "\xff\xd8\xff\xe0 not really a photo");
  WriteFile(site + "/drafts/index.html", SitePage("Draft", ""));
  WriteFile(site + "/.hidden/index.html", SitePage("Hidden", ""));
  // A link that leads back to the top: followed, it would never end.
  [[maybe_unused]] const int loop = ::symlink("..", (site + "/blog/loop").c_str());
  return site;
}

// The pages of the site a tree run takes without the excluded "drafts", in run order.
inline std::vector<std::string> SiteTreePages() {
  return {"about.htm",       "blog/2024/based.htm", "blog/2024/post.htm", "blog/index.html",
          "index.html",      "notes.txt",           "shop/index.html",    "shop/offers.htm"};
}

}  // namespace quillmere::support
