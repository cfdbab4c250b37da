# Removes what "cmake --install" installed, as listed in its manifest, and the folders it
# made for TAVI alone once they are empty (the bundles, the documentation folder); folders
# others share (bin, lib/vst, share/man) stay. The manifest names the files under their prefix;
# an install into DESTDIR is uninstalled with the same DESTDIR set.
#
#   [DESTDIR=...] cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no ${MANIFEST} (run cmake --install first)")
endif()
file(STRINGS "${MANIFEST}" installed)

set(own_folders)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  # The folders of TAVI's own between the file and the first shared one.
  get_filename_component(folder "${path}" DIRECTORY)
  while(folder MATCHES "/TAVI\\.(vst|lv2)(/|$)" OR folder MATCHES "/doc/tavi$")
    list(APPEND own_folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()

# Deepest first, so that a folder is empty once its subfolders are gone.
list(REMOVE_DUPLICATES own_folders)
list(SORT own_folders ORDER DESCENDING)
foreach(folder IN LISTS own_folders)
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
