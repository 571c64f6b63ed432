# What `cmake --install` puts under the prefix: the three programs, the production's data
# beside them in share/copper-lantern/, their manual pages, the menu entry, the icon in the
# icon theme's sizes and the AppStream metadata. The production finds its data from its own
# path, so the prefix may be moved after installing.
include(GNUInstallDirs)

install(TARGETS copper-lantern hwl texgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES demo/script.dlx demo/copperlantern.ogg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/copper-lantern)
install(DIRECTORY demo/data DESTINATION ${CMAKE_INSTALL_DATADIR}/copper-lantern)

if(NOT CMAKE_CROSSCOMPILING)
  # The manual pages are made from each program's own --help, so they cannot drift from it;
  # the include files add what --help does not carry (keys, exit codes, files, examples).
  find_program(HELP2MAN help2man REQUIRED)
  set(man_dir ${CMAKE_BINARY_DIR}/man)
  set(man_pages)
  foreach(program copper-lantern hwl texgen)
    set(page ${man_dir}/${program}.1)
    set(include ${PROJECT_SOURCE_DIR}/resources/man/${program}.h2m)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${HELP2MAN} --no-info --section=1 --include=${include}
        --version-string=${PROJECT_VERSION} --source=Copper\ Lantern\ ${PROJECT_VERSION}
        --manual=Copper\ Lantern --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${include}
      COMMENT "Manual page of ${program}" VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The icon's PNG sizes are drawn from its one SVG source.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(icon_source ${PROJECT_SOURCE_DIR}/resources/copper-lantern.svg)
  set(icons)
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/copper-lantern.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${icon_source} -o ${icon}
      DEPENDS ${icon_source} VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icons})
  install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  install(FILES resources/copper-lantern.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/copper-lantern.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
