# What `cmake --install` puts below the prefix: the program, the desktop entry and icon that make
# it appear in a desktop's menu, and the udev rules that open its USB HID devices to the user.
# Every installed file has its rule here.

if(TARGET orvalix)
  install(TARGETS orvalix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The entry names the program by its full path, so that a menu starts it whether or not the
  # prefix's bin folder is on PATH; the prefix is known only when installing (`--prefix`).
  configure_file(${PROJECT_SOURCE_DIR}/cmake/WriteDesktopEntry.cmake.in
                 ${PROJECT_BINARY_DIR}/WriteDesktopEntry.cmake @ONLY)
  install(SCRIPT ${PROJECT_BINARY_DIR}/WriteDesktopEntry.cmake)
  install(FILES ${PROJECT_BINARY_DIR}/data/${ORVALIX_DESKTOP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/orvalix.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${ORVALIX_DESKTOP_ID}.svg)
  # Access for the logged-in user to the USB HID devices the program drives. udev reads rules
  # below /usr/lib and /etc only: under another prefix the file is to be copied to /etc/udev/rules.d.
  install(FILES ${PROJECT_SOURCE_DIR}/data/70-orvalix.rules DESTINATION lib/udev/rules.d)
endif()
