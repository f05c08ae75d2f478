# Where each deliverable installs (cmake --install), and the Debian packages
# made of the same install components (cpack -G DEB).
#
#   component    what                                          where, under the prefix
#   Runtime      libqmKavrelRt.so.1, libqmKavrelRt8bit.so.1    lib/
#   Development  the public headers                           include/kavrel/
#                the engine archives (no Qt)                   lib/libkavrel_engine.a, lib/libkavrel_engine_8bit.a
#                the runtime libraries' .so links             lib/
#                the CMake package Kavrel                      lib/cmake/Kavrel/
#                pkg-config files of the engine                lib/pkgconfig/kavrel-engine.pc, kavrel-engine8bit.pc
#                README.md, the guide for a program's author   share/doc/Kavrel/README.md, guide.md
#                the descriptions of docs/ (architecture,      share/doc/Kavrel/*.md
#                components, code generator, conversions,
#                performance)
#                the example programs                          share/doc/Kavrel/examples/consumer/
#   Explorer     KavrelExplorer, KavrelExplorer8bit            bin/ (the runtime's units built in)
#                explorer.md and its pictures                 share/doc/Kavrel/
#   Designer     the Qt Designer plugin                        <Qt's plugin folder>/designer/, as Qt lays it
#                                                              out under its own prefix
#                designer.md and its picture                  share/doc/Kavrel/
#   RfcSim       the RFC library stand-in                      lib/kavrel/rfcsim/ (off the loader's path)
#                librfc32u.so, librfc32.so, the demo aliases   share/doc/Kavrel/examples/demo-aliases.ini
#                the catalogue of its systems and modules      share/doc/Kavrel/rfcsim-catalogue.md
#
# "lib" is GNUInstallDirs' CMAKE_INSTALL_LIBDIR (lib/<multiarch> for the
# prefix /usr on Debian). Nothing installed names the build folder: the
# libraries and programs carry no RUNPATH, the plugin one relative to
# itself ($ORIGIN), the package and pkg-config files find the prefix from
# their own place.
include(CMakePackageConfigHelpers)

set(KAVREL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kavrel)
set(KAVREL_INSTALL_RFCSIMDIR ${CMAKE_INSTALL_LIBDIR}/kavrel/rfcsim)
set(KAVREL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The engine archives and their public headers.
set_target_properties(kavrel_engine PROPERTIES EXPORT_NAME engine)
set(_engines kavrel_engine)
if(TARGET kavrel_engine_8bit)
  set_target_properties(kavrel_engine_8bit PROPERTIES EXPORT_NAME engine8bit)
  list(APPEND _engines kavrel_engine_8bit)
endif()
install(TARGETS ${_engines} EXPORT KavrelEngineTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development FILES_MATCHING PATTERN "*.h")
install(EXPORT KavrelEngineTargets NAMESPACE Kavrel:: DESTINATION ${KAVREL_INSTALL_CMAKEDIR}
  COMPONENT Development)

# pkg-config files, for programs built without CMake: one per engine. The
# prefix is found from the file's own folder, so the files stay right
# wherever the install puts the prefix (cmake --install --prefix). The
# headers need C++20, which g++ 12 does not take by default: Cflags say so.
file(RELATIVE_PATH _pc_to_prefix /${KAVREL_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" _pc_to_prefix "${_pc_to_prefix}")
set(_pc_undefined)
foreach(_symbol IN LISTS KAVREL_ENGINE_REGISTRATIONS)
  string(APPEND _pc_undefined " -Wl,--undefined=${_symbol}")
endforeach()
foreach(_engine IN LISTS _engines)
  set(_pc_name kavrel-engine)
  set(_pc_cflags)
  set(_pc_width "UTF-16 (librfc32u.so)")
  if(_engine STREQUAL "kavrel_engine_8bit")
    set(_pc_name kavrel-engine8bit)
    set(_pc_cflags " -DKAVREL_SAP_UC_8BIT=1")
    set(_pc_width "8-bit (librfc32.so)")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/${_pc_name}.pc CONTENT [[
prefix=${pcfiledir}/@_pc_to_prefix@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: @_pc_name@
Description: Kavrel engine, RFC characters @_pc_width@, without Qt
Version: @PROJECT_VERSION@
Cflags: -std=c++20 -I${includedir}@_pc_cflags@
Libs: -L${libdir} -l@_engine@@_pc_undefined@ -lcrypto -pthread -ldl
]] @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${_pc_name}.pc DESTINATION ${KAVREL_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)
endforeach()

# The runtime libraries (engine + components, Qt) and their headers.
set(_runtimes)
foreach(_rt qmKavrelRt qmKavrelRt8bit)
  if(TARGET ${_rt})
    list(APPEND _runtimes ${_rt})
  endif()
endforeach()
if(_runtimes)
  install(TARGETS ${_runtimes} EXPORT KavrelRuntimeTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/components/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT Development FILES_MATCHING PATTERN "*.h")
  install(EXPORT KavrelRuntimeTargets NAMESPACE Kavrel:: DESTINATION ${KAVREL_INSTALL_CMAKEDIR}
    COMPONENT Development)
endif()

# The CMake package: find_package(Kavrel 1.0) gives every target above;
# COMPONENTS engine asks for the engines alone (no Qt needed).
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KavrelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/KavrelConfig.cmake INSTALL_DESTINATION ${KAVREL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/KavrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/KavrelConfig.cmake ${CMAKE_BINARY_DIR}/package/KavrelConfigVersion.cmake
  DESTINATION ${KAVREL_INSTALL_CMAKEDIR} COMPONENT Development)

# The explorers.
foreach(_program KavrelExplorer KavrelExplorer8bit)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Explorer)
  endif()
endforeach()

# The designer plugin, in Qt's plugin folder layout under the prefix (for
# the prefix /usr on Debian: where Qt Designer looks), finding the runtime
# library from there.
if(TARGET qmKavrelIde)
  set(KAVREL_INSTALL_DESIGNERDIR ${QT6_INSTALL_PLUGINS}/designer)
  if(NOT QT6_INSTALL_PLUGINS)
    set(KAVREL_INSTALL_DESIGNERDIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer)
  endif()
  file(RELATIVE_PATH _plugin_to_lib /${KAVREL_INSTALL_DESIGNERDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(qmKavrelIde PROPERTIES INSTALL_RPATH "$ORIGIN/${_plugin_to_lib}")
  install(TARGETS qmKavrelIde LIBRARY DESTINATION ${KAVREL_INSTALL_DESIGNERDIR} COMPONENT Designer)
endif()

# The stand-in: a private folder, never one the loader searches by itself,
# so that it never takes the place of SAP's library. A program runs on it
# with LD_LIBRARY_PATH=<prefix>/lib/kavrel/rfcsim.
set(_standins rfc32u)
if(TARGET rfc32)
  list(APPEND _standins rfc32)
endif()
install(TARGETS ${_standins} LIBRARY DESTINATION ${KAVREL_INSTALL_RFCSIMDIR} COMPONENT RfcSim)
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo-aliases.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  COMPONENT RfcSim)
install(FILES ${CMAKE_SOURCE_DIR}/docs/rfcsim-catalogue.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT RfcSim)

# For a program's author: the README, the guide and the example programs
# that build against the install (examples/consumer as it stands).
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT Development)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/consumer DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  COMPONENT Development)
# The descriptions the README and the guide point at, beside them, with the
# pictures they show: each with the package of what it describes.
install(FILES ${CMAKE_SOURCE_DIR}/docs/architecture.md ${CMAKE_SOURCE_DIR}/docs/components.md
  ${CMAKE_SOURCE_DIR}/docs/code-generator.md ${CMAKE_SOURCE_DIR}/docs/value-conversions.md
  ${CMAKE_SOURCE_DIR}/docs/performance.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Development)
file(GLOB _explorer_pictures ${CMAKE_SOURCE_DIR}/docs/explorer-*.png)
install(FILES ${CMAKE_SOURCE_DIR}/docs/explorer.md ${_explorer_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT Explorer)
install(FILES ${CMAKE_SOURCE_DIR}/docs/designer.md ${CMAKE_SOURCE_DIR}/docs/designer.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Designer)

# Debian packages, one per component: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME kavrel)
set(CPACK_PACKAGE_VENDOR Quillmont)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Exchange data with SAP systems over RFC")
set(CPACK_PACKAGE_CONTACT "Kavrel maintainers <kavrel@quillmont.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL Runtime Development Explorer Designer RfcSim)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies of the binaries from dpkg-shlibdeps; the runtime
# library, which no installed package provides yet, is found in the build
# folder and named by hand below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(_runtime_dep "libkavrel${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkavrel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkavrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${_runtime_dep}, qt6-base-dev, libssl-dev")
set(CPACK_DEBIAN_EXPLORER_PACKAGE_NAME kavrel-explorer)
set(CPACK_DEBIAN_EXPLORER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_EXPLORER_PACKAGE_SUGGESTS kavrel-rfcsim)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_NAME kavrel-designer-plugin)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_DEPENDS "${_runtime_dep}")
set(CPACK_DEBIAN_DESIGNER_PACKAGE_RECOMMENDS designer-qt6)
set(CPACK_DEBIAN_RFCSIM_PACKAGE_NAME kavrel-rfcsim)
set(CPACK_DEBIAN_RFCSIM_PACKAGE_SECTION devel)
include(CPack)
