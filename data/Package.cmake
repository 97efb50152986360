# The Debian package, made by CPack from the build tree:
#   cmake --build --preset default && (cd build/default && cpack -G DEB)
# or tools/package, which does the same and checks the package with lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lyrane-win)
set(CPACK_PACKAGE_VENDOR "Lyrane project")
set(CPACK_PACKAGE_CONTACT "${LYRANE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "melody editor for one voice, with MIDI export and playback")
set(CPACK_PACKAGE_DESCRIPTION
    "Lyrane Win is a small editor for melodies of one voice. A song is typed as\n"
    "text: title lines, a tone number (the MIDI program), a tempo and an event list\n"
    "such as c496 d496 e4192. It saves songs as .lrn files, exports them as\n"
    "Standard MIDI Files and Palm OS databases, and plays them through a built-in\n"
    "synthesizer. The lyrane command does the same from the command line and\n"
    "renders songs to WAV, FLAC or Ogg Vorbis files.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LYRANE_HOMEPAGE})
# The libraries the programs link (Qt 6, FluidSynth, libsndfile, the C++ library) are
# read from the programs themselves; what they load or open at run time is named here:
# Qt's platform plugins (the window cannot open without one), a General MIDI soundfont,
# and the fonts the window is laid out for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, timgm6mb-soundfont | sf2-soundfont-gm, fonts-ipafont-gothic, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fluid-soundfont-gm")
# Folders as the system's are, whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
