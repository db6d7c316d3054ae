#pragma once
// The five switches of a conversion, as the user sets them.

namespace quillmere {

struct ConversionOptions {
  bool convertToHtml = false;     // output name: cut before the first ".", append ".html"
  bool openInNewWindow = false;   // links carry target=_blank
  bool hideStatusLink = false;    // links carry the status-bar attribute
  bool onlyWithinBody = false;    // link only inside <body> and outside tags
  bool insertLineBreaks = false;  // "<BR>" before every output line end
};

}  // namespace quillmere
