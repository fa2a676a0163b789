# What `cmake --install` puts under the prefix, in the places a Linux desktop looks:
#   bin/sorrelind
#   share/sorrelind/                 shipped data: spambase.dat (tools/), MAILER.DAT, help/, the
#                                    autostart entry template; a per-user program directory is
#                                    seeded from here at start
#   share/applications/              the menu entry (tray mode; the wizard and a clearing run as
#                                    actions)
#   share/icons/hicolor/             the icon, scalable and in PNG sizes
#   share/man/man1/sorrelind.1
#   lib/systemd/user/                the service and timer of a headless clearing run
include(GNUInstallDirs)

set(SORRELIND_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/sorrelind)

install(TARGETS sorrelind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The mailer database and the help pages come with their subsystems; installed when present.
install(FILES ${CMAKE_SOURCE_DIR}/data/MAILER.DAT DESTINATION ${SORRELIND_DATA_DESTINATION} OPTIONAL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/help/ DESTINATION ${SORRELIND_DATA_DESTINATION}/help OPTIONAL)

# The autostart entry: the user copies it to ~/.config/autostart/, or the wizard writes it there
# ("Start with the desktop session"). A build tree keeps a copy beside the program, where the
# program looks for its shipped data when it is not installed.
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/sorrelind-autostart.desktop DESTINATION ${SORRELIND_DATA_DESTINATION})
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/sorrelind-autostart.desktop
               ${CMAKE_BINARY_DIR}/sorrelind-autostart.desktop COPYONLY)

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/sorrelind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(FILES ${CMAKE_SOURCE_DIR}/data/icons/sorrelind.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/sorrelind-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME sorrelind.png)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/docs/sorrelind.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# systemd looks for user units in <prefix>/lib/systemd/user/ (/usr and /usr/local alike), not in
# a multiarch library directory. The service names the program by absolute path, made at install
# time, so that `cmake --install --prefix` gets it right too.
install(CODE "
  set(SORRELIND_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sorrelind\")
  configure_file(\"${CMAKE_SOURCE_DIR}/data/systemd/sorrelind-clear.service.in\"
                 \"${CMAKE_BINARY_DIR}/sorrelind-clear.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/sorrelind-clear.service ${CMAKE_SOURCE_DIR}/data/systemd/sorrelind-clear.timer
        DESTINATION lib/systemd/user)
