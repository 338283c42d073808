# Where an installation (the Debian package) puts the program, the modules it loads on first use
# and its own files. The program finds modules and files relative to its own folder, so these are
# compiled in as paths relative to the program folder; a build tree keeps everything next to the
# program, where the same lookup falls back to.
set(HOVRA_INSTALL_BINDIR bin)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(HOVRA_INSTALL_MODULEDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/hovra)
else()
  set(HOVRA_INSTALL_MODULEDIR lib/hovra)
endif()
set(HOVRA_INSTALL_DATADIR share/hovra)
set(HOVRA_INSTALL_DOCDIR share/doc/hovra)
file(RELATIVE_PATH HOVRA_MODULE_DIR_FROM_PROGRAM /prefix/${HOVRA_INSTALL_BINDIR} /prefix/${HOVRA_INSTALL_MODULEDIR})
file(RELATIVE_PATH HOVRA_DATA_DIR_FROM_PROGRAM /prefix/${HOVRA_INSTALL_BINDIR} /prefix/${HOVRA_INSTALL_DATADIR})
