# The Debian package, made by scripts/package.sh with "cpack -G DEB": the files of
# /usr/share/doc/quillmere and the package's control fields. The version is the one of
# project() in the top CMakeLists.txt; the run-time dependencies come from dpkg-shlibdeps.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_CONTACT "The Quillmere developers <developers@quillmere.example>")

# /usr/share/doc/quillmere: the licence under Debian's name for it, "copyright"; a
# changelog in Debian's format, which every package needs, with one entry for this
# version, dated by SOURCE_DATE_EPOCH when it is set (scripts/package.sh sets the time of
# the last commit), gzipped without a name or time stamp in the gzip header; and the
# documents as they lie in the source tree: the README, the user's guide in docs/guide/,
# the pictures it shows and the pages they link to, so that every link among them
# resolves where they are installed. These stay uncompressed: a link names the file.
set(QUILLMERE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillmere)
string(TIMESTAMP QUILLMERE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT changelog CONTENT
"${CPACK_PACKAGE_NAME} (${PROJECT_VERSION}) unstable; urgency=medium

  * Quillmere ${PROJECT_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${QUILLMERE_CHANGELOG_DATE}
")
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9 -n -c changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMENT "Compressing the changelog for the package")
add_custom_target(quillmere-doc ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright DESTINATION ${QUILLMERE_DOC_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${QUILLMERE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md
        DESTINATION ${QUILLMERE_DOC_DIR})
file(GLOB QUILLMERE_DOC_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${QUILLMERE_DOC_PAGES} DESTINATION ${QUILLMERE_DOC_DIR}/docs)
file(GLOB QUILLMERE_GUIDE_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide/*.md)
install(FILES ${QUILLMERE_GUIDE_PAGES} DESTINATION ${QUILLMERE_DOC_DIR}/docs/guide)

set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn the keywords of a folder of web pages into links")
# CPack keeps the lines as they are; Debian wants them under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
"Quillmere makes copies of a folder of web pages or text files in which
chosen keywords are hyperlinked. Given a list of keywords and a list of
URLs, one a line, a source folder, a destination folder and a file filter
such as *.htm;*.html;*.txt;*.php, it wraps every keyword found in text
outside existing anchors in a link to a URL drawn at random from the list,
and writes the result under the same name or with the extension replaced
by .html.

The package holds the window, quillmere, and the command-line driver,
quillmere-cli, which runs the same conversion in scripts and batches.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quillmere.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quillmere_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
