#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: it holds every file it
# should, its version is the program's, the extracted quillmere-cli runs, lintian finds
# no error, and the menu entry and the AppStream metadata are valid.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh lintian desktop-file-utils appstream dpkg-dev file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/package.sh | tee "$work/package.log"
deb=$(tail -n 1 "$work/package.log")
echo "Checking $deb ($(stat -c %s "$deb") bytes)"
status=0
fail() {
  echo "check-package: $*" >&2
  status=1
}

dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
for path in \
  /usr/bin/quillmere \
  /usr/bin/quillmere-cli \
  /usr/share/applications/quillmere.desktop \
  /usr/share/icons/hicolor/scalable/apps/quillmere.svg \
  /usr/share/icons/hicolor/48x48/apps/quillmere.png \
  /usr/share/metainfo/quillmere.metainfo.xml \
  /usr/share/man/man1/quillmere.1.gz \
  /usr/share/man/man1/quillmere-cli.1.gz \
  /usr/share/bash-completion/completions/quillmere-cli \
  /usr/share/doc/quillmere/copyright \
  /usr/share/doc/quillmere/changelog.gz \
  /usr/share/doc/quillmere/README.md \
  /usr/share/doc/quillmere/docs/guide/README.md \
  /usr/share/doc/quillmere/docs/window.png \
  /usr/share/doc/quillmere/docs/design.md; do
  grep -qxF "$path" "$work/contents" || fail "$path is missing from the package"
done
# Without dpkg-shlibdeps the package would depend on nothing at all.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
  *libc6*) ;;
  *) fail "the package does not depend on libc6: were its dependencies worked out?" ;;
esac

# The extracted program runs from where it lies, with the system's libraries only.
root="$work/root"
dpkg-deb -x "$deb" "$root"
version=$("$root/usr/bin/quillmere-cli" --version)
[ "$version" = "quillmere-cli $(dpkg-deb --field "$deb" Version)" ] ||
  fail "the package's version differs from the program's: $version"
mkdir "$work/out"
"$root/usr/bin/quillmere-cli" --seed 7 -k examples/keywords.txt -u examples/urls.txt \
  examples/site "$work/out" >/dev/null || fail "the extracted quillmere-cli failed to convert examples/site"
[ -s "$work/out/index.html" ] || fail "the extracted quillmere-cli wrote no index.html"

# The documents as installed: every chapter of the guide is there, and every relative
# link of the installed Markdown (outside code) names a file that is installed too.
doc="$root/usr/share/doc/quillmere"
for chapter in docs/guide/*.md; do
  [ -f "$doc/$chapter" ] || fail "the guide's $chapter is missing from the package"
done
while IFS= read -r broken; do
  fail "a link of the installed documents leads nowhere: $broken"
done < <(find "$doc" -name '*.md' -exec perl -e '
  use File::Basename;
  for my $page (@ARGV) {
    open(my $in, "<", $page) or die "$page: $!";
    local $/;
    my $text = <$in>;
    $text =~ s/^\s*```.*?^\s*```[^\n]*$//gms;  # fenced code
    $text =~ s/`[^`]*`//g;                     # code spans
    while ($text =~ /\]\(([^()\s<>]+)\)/g) {
      my $link = $1;
      next if $link =~ /^#/ || $link =~ /^[a-z]+:/;
      (my $file = dirname($page) . "/$link") =~ s/#.*//;
      print "$page: $link\n" unless -e $file;
    }
  }' {} +)

desktop-file-validate "$root/usr/share/applications/quillmere.desktop" || fail "the menu entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/quillmere.metainfo.xml" >"$work/appstream" 2>&1 ||
  { cat "$work/appstream"; fail "the AppStream metadata is not valid"; }

# Warnings and notes are shown; an error fails the check.
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

[ "$status" -eq 0 ] && echo "The package is complete and clean."
exit "$status"
