# The Debian package (scripts/package): the program in /usr/bin, our OpenNI module in
# /usr/lib/snowscene, registered with OpenNI on install and unregistered on removal, the default
# media and camera configuration in /usr/share/snowscene (the program's data folder when it is
# given none and its working folder has no data/), the service installer and a systemd unit,
# installed but not enabled. Dependencies come from the binaries (dpkg-shlibdeps), plus niReg
# for the maintainer scripts.

# `cpack` builds only what the package holds (scripts/package builds those two targets first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS snowscene RUNTIME DESTINATION bin)
install(TARGETS SnowsceneOpenNI LIBRARY DESTINATION lib/snowscene)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/snowscene)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/snowscene.service.in DESTINATION share/snowscene)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/install-service DESTINATION share/snowscene)

# The unit as the package ships it; `sudo /usr/share/snowscene/install-service --user NAME`
# writes one for the desktop's user in /etc (which wins over this one) and enables it.
set(USER root)
set(ROOT /usr/share/snowscene)
set(DISPLAY :0)
set(XAUTHORITY /root/.Xauthority)
set(EXEC "\"/usr/bin/snowscene\"")
configure_file(${PROJECT_SOURCE_DIR}/scripts/snowscene.service.in ${CMAKE_BINARY_DIR}/package/snowscene.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/snowscene.service DESTINATION lib/systemd/system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME snowscene)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "snowscene developers <snowscene@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive snow scene for an unattended screen")
set(CPACK_PACKAGE_DESCRIPTION "A depth camera watches the people in front of it; each is drawn as a white
silhouette, and falling snow bounces off them. Without a depth camera a built-in virtual
camera shows a room with people walking through it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openni-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/postinst;${PROJECT_SOURCE_DIR}/cmake/debian/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
