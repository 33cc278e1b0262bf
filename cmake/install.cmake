# `make install` (cmake --install): the programs into bin/ (vlmrdsz and vorozu beside vellmor, where the
# board looks for its transfer and network programs), the skeleton of a new board directory into
# share/vellmor/skel (where the installed vlmrcnfg finds it), and the systemd unit template vellmor@.service, one instance per board
# directory (dist/vellmor@.service.in says how).
install(TARGETS vellmor vlmrcnfg brackle quarrow vintry vlmrdsz vorozu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/skel/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vellmor/skel)
# The web line's page and its terminal emulator (cmake/webpage.cmake), where the installed board finds them.
install(DIRECTORY ${CMAKE_BINARY_DIR}/web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vellmor/web)

# The unit names the installed programs, so it is made at install time, for the prefix installed to
# (`cmake --install --prefix` included); DESTDIR only stages it.
set(VLMR_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the systemd unit goes, below the prefix")
install(CODE "
  set(VLMR_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VLMR_UNIT_DIR}/vellmor@.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/dist/vellmor@.service.in\" \"\${unit}\" @ONLY)
  file(CHMOD \"\${unit}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
")
