# CPack: the SDK archive (everything of an installed prefix in one .tar.gz) and one Debian package
# per install component, for Debian 12.
#   cpack --config build/CPackConfig.cmake -G TGZ   OrrinGameSDK-<version>-Linux.tar.gz
#   cpack --config build/CPackConfig.cmake -G DEB   liborringamesdk64, liborringamesdk-dev,
#                                                  orrin-account-server (_<version>-1_amd64.deb)
set(ORRIN_DEB_RELEASE 1)
set(ORRIN_DEB_VERSION ${PROJECT_VERSION}-${ORRIN_DEB_RELEASE})
set(ORRIN_DEB_runtime liborringamesdk64)
set(ORRIN_DEB_development liborringamesdk-dev)
set(ORRIN_DEB_server orrin-account-server)

# Every Debian package carries its copyright and changelog in /usr/share/doc/<package>.
find_program(ORRIN_GZIP gzip REQUIRED)
foreach(component runtime development server)
  set(ORRIN_DEB_PACKAGE ${ORRIN_DEB_${component}})
  set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc/${ORRIN_DEB_PACKAGE})
  configure_file(changelog.in ${docs}/changelog.Debian @ONLY)
  # -n leaves the time and name out, so the same sources give the same package.
  execute_process(COMMAND ${ORRIN_GZIP} -9nf ${docs}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
  install(FILES copyright ${docs}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORRIN_DEB_PACKAGE} COMPONENT ${component})
endforeach()

# The manual pages of the two programs, compressed as Debian keeps them.
foreach(page orrin-game-folder:development orrin-account-server:server)
  string(REPLACE ":" ";" page "${page}")
  list(GET page 0 name)
  list(GET page 1 component)
  configure_file(${name}.1 ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.1 COPYONLY)
  execute_process(COMMAND ${ORRIN_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.1 COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME OrrinGameSDK)
set(CPACK_PACKAGE_VENDOR "Orrin")
set(CPACK_PACKAGE_CONTACT "Orrin SDK team <sdk@orrin.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orrin.example/sdk")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Orrin game-account SDK")
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime development server)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Runtime")
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Development files")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_SERVER_DISPLAY_NAME "Account server")

# The archive: one prefix with every component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# Debian packages.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORRIN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ORRIN_DEB_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Orrin game-account SDK - runtime library and launcher
 libOrrinGameSDK64.so, the library PC games load for the player's account:
 login, real-name checks and play-time rules, the account centre and
 payment, in the SDK's own windows. With it come the launcher OrrinDownLoad,
 the skin package GameSdk.ui and a commented GameConfig.ini template, the
 files a game ships beside its executable.")
# The library lies in a folder of the linker's path: ldconfig runs after it changes.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/runtime-control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/runtime-control/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Links and files open through xdg-open; the launcher shows its error messages with GTK itself.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${ORRIN_DEB_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${ORRIN_DEB_runtime} (= ${ORRIN_DEB_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Orrin game-account SDK - development files
 The header OrrinGameSDK.h with OrrinGameSDKExports.h (its exports as
 one list), the CMake package OrrinGameSDK (targets
 OrrinGameSDK::headers and OrrinGameSDK::OrrinGameSDK64), the pkg-config
 file orrin-game-sdk.pc and orrin-game-folder, which lays out the files a
 game ships beside its executable.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ${ORRIN_DEB_server})
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "Orrin game-account server for tests and demos
 orrin-account-server answers the Orrin game-account SDK over HTTPS:
 accounts, logins, real-name checks, payments and a generated game
 package, with its own certificate authority, for tests and demos of
 games that use the SDK.")

include(CPack)
