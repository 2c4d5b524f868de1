# What an installation holds beside the game: the icon in the theme's sizes,
# the manual page, the AppStream entry, the copyright and changelog, and the
# Debian package that `cpack -G DEB` makes of it all (tools/release.sh).
# Dates come from SOURCE_DATE_EPOCH when it is set, so a release is reproducible.
set(ZOR_INSTALL_BINDIR bin CACHE STRING "Folder of the game under the install prefix (the Debian package uses games)")
set(ZOR_APP_ID io.github.zor_game.zor)
set(ZOR_MAINTAINER "The ZOR developers <zor-developers@users.noreply.github.com>")
string(TIMESTAMP ZOR_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ZOR_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(pack_in ${CMAKE_SOURCE_DIR}/packaging)
set(pack_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS zor RUNTIME DESTINATION ${ZOR_INSTALL_BINDIR})

# Icons, made from the one source icon by our own tool.
set(ZOR_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icons "")
foreach(size ${ZOR_ICON_SIZES})
  list(APPEND icons ${pack_out}/icons/zor-${size}.png)
  install(FILES ${pack_out}/icons/zor-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME zor.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_out}/icons
  COMMAND zor-icon-sizes ${CMAKE_SOURCE_DIR}/assets/icon.png ${pack_out}/icons ${ZOR_ICON_SIZES}
  DEPENDS zor-icon-sizes ${CMAKE_SOURCE_DIR}/assets/icon.png
  COMMENT "Icons in the theme's sizes"
  VERBATIM)

# The manual page and the changelog, compressed without a time stamp as Debian wants.
configure_file(${pack_in}/zor.6.in ${pack_out}/zor.6 @ONLY)
configure_file(${pack_in}/changelog.in ${pack_out}/changelog @ONLY)
foreach(doc zor.6 changelog)
  add_custom_command(OUTPUT ${pack_out}/${doc}.gz
    COMMAND gzip -9 -n -k -f ${pack_out}/${doc}
    DEPENDS ${pack_out}/${doc}
    VERBATIM)
endforeach()
add_custom_target(zor_install_files ALL DEPENDS ${icons} ${pack_out}/zor.6.gz ${pack_out}/changelog.gz)
install(FILES ${pack_out}/zor.6.gz DESTINATION share/man/man6)
install(FILES ${pack_out}/changelog.gz DESTINATION share/doc/zor)

configure_file(${pack_in}/zor.metainfo.xml.in ${pack_out}/${ZOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${pack_out}/${ZOR_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The copyright file in Debian's machine-readable form, with the licence text of LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " ZOR_LICENCE_TEXT " ${licence}")
configure_file(${pack_in}/copyright.in ${pack_out}/copyright @ONLY)
install(FILES ${pack_out}/copyright DESTINATION share/doc/zor)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zor)
set(CPACK_PACKAGE_VENDOR "The ZOR developers")
set(CPACK_PACKAGE_CONTACT "${ZOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D arcade game: fly low over a wrapping field and shoot the rocks")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The summary is the first line of the package description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two ships fly low over a square field that wraps at its edges, strewn with
drifting rocks. Shoot the rocks apart, large into medium into small, for
points, and shoot at the other ship. Alone, you fly against a computer pilot;
two copies of the game can also play each other over the network.
.
Every picture and sound is made by the game itself: a software renderer draws
each frame into an 8-bit palettised frame buffer, and the game mixes its own
sound.")
include(CPack)
