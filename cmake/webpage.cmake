# The web line's page (platform/webtransport.*): the page's own files from web/ and the terminal
# emulator's from the pinned npm package scripts/install-deps puts into web/node_modules, together in
# <build>/web, which `make install` puts into share/vellmor/web. The board looks for the installed
# directory beside itself first, then for the build tree's.
set(VLMR_WEB_BUILD_DIR ${CMAKE_BINARY_DIR}/web)
set(xterm ${CMAKE_SOURCE_DIR}/web/node_modules/@xterm/xterm)
foreach(page index.html vellmor.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/${page} ${VLMR_WEB_BUILD_DIR}/${page} COPYONLY)
endforeach()
if(EXISTS ${xterm}/lib/xterm.js AND EXISTS ${xterm}/css/xterm.css)
  configure_file(${xterm}/lib/xterm.js ${VLMR_WEB_BUILD_DIR}/xterm.js COPYONLY)
  configure_file(${xterm}/css/xterm.css ${VLMR_WEB_BUILD_DIR}/xterm.css COPYONLY)
else()
  message(WARNING "${xterm} is missing (scripts/install-deps installs it): the web line will not start")
endif()
file(RELATIVE_PATH web_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/vellmor/web)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/webtransport.cpp PROPERTIES COMPILE_DEFINITIONS
  "VLMR_BUILD_WEB=\"${VLMR_WEB_BUILD_DIR}\";VLMR_INSTALLED_WEB=\"${web_from_bin}\"")
