# The headers, the library, a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Kodeon)
set_target_properties(kodeon PROPERTIES EXPORT_NAME Kodeon)

install(DIRECTORY include/kodeon TYPE INCLUDE)
install(TARGETS kodeon EXPORT Kodeon INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT Kodeon NAMESPACE Kodeon:: FILE KodeonConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(KodeonConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KodeonConfigVersion.cmake DESTINATION ${package_dir})

# Relative to the file itself, so that it holds under any prefix given at installation.
get_target_property(library_name kodeon OUTPUT_NAME)
file(RELATIVE_PATH include_from_libdir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/kodeon.pc.in kodeon.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kodeon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
