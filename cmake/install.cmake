# make install PREFIX=DIR: the program with its data tree under share/ombrix/demo, a
# launcher in bin/ that runs it from a per-user working tree, the tools, and a desktop
# entry with its icon.
include(GNUInstallDirs)
set(DOF_DATA_DIR ${CMAKE_INSTALL_DATADIR}/ombrix/demo)
file(RELATIVE_PATH DOF_DATA_RELATIVE /${CMAKE_INSTALL_BINDIR} /${DOF_DATA_DIR})

if(NOT DOF_FUZZ)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/demo/ DESTINATION ${DOF_DATA_DIR} USE_SOURCE_PERMISSIONS)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/dof-launcher.sh ${CMAKE_BINARY_DIR}/packaging/dof @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/dof DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/ombrix-dof.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/ombrix-dof.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(TARGETS imgconv demostat DESTINATION ${CMAKE_INSTALL_BINDIR})
