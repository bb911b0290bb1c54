# The Debian package (scripts/package): the program in /usr/bin, our OpenNI module in
# /usr/lib/snowscene, registered with OpenNI on install and unregistered on removal, the default
# media and camera configuration in /usr/share/snowscene (the program's data folder when it is
# given none and its working folder has no data/), the service installer, the kiosk session's
# main process (/usr/lib/snowscene/kiosk-session), and two systemd units,
# installed but not enabled: the kiosk session (cage on the first console as the user snowscene,
# made by the postinst) and a user unit for a desktop session; udev rules for the depth cameras.
# Dependencies come from the binaries (dpkg-shlibdeps), plus niReg and adduser for the
# maintainer scripts and cage with Xwayland for the kiosk.

# `cpack` builds only what the package holds (scripts/package builds its targets first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS snowscene RUNTIME DESTINATION bin)
install(TARGETS SnowsceneOpenNI LIBRARY DESTINATION lib/snowscene)
install(TARGETS kiosk-session RUNTIME DESTINATION lib/snowscene)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/snowscene)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/snowscene.service.in ${PROJECT_SOURCE_DIR}/scripts/snowscene-user.service.in
        DESTINATION share/snowscene)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/install-service DESTINATION share/snowscene)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/snowscene)

# The system unit is the kiosk session: `sudo systemctl enable --now snowscene`. The user unit
# runs the scene in a desktop session: `systemctl --user enable --now snowscene`.
# `install-service` writes either kind with options of one's own, which wins over these.
install(FILES ${PROJECT_SOURCE_DIR}/scripts/snowscene-kiosk.service DESTINATION lib/systemd/system
        RENAME snowscene.service)
set(ROOT /usr/share/snowscene)
set(EXEC "\"/usr/bin/snowscene\"")
configure_file(${PROJECT_SOURCE_DIR}/scripts/snowscene-user.service.in ${CMAKE_BINARY_DIR}/package/user/snowscene.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/user/snowscene.service DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/60-snowscene-cameras.rules DESTINATION lib/udev/rules.d)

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
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openni-utils, adduser, cage, xwayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpam-systemd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/cmake/debian/postinst;${PROJECT_SOURCE_DIR}/cmake/debian/prerm;${PROJECT_SOURCE_DIR}/cmake/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
