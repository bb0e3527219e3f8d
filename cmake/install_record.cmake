# The record of what `cmake --install` put in, for `make uninstall` (scripts/uninstall.sh): the
# files installed and the folders the install made, one "file PATH" or "folder PATH" a line.
# Included by the install script; a staged install (DESTDIR, as cpack makes one) is not the
# system's and is not recorded. The record keeps every earlier install's entries that are still
# there, so installing again, or into another prefix too, loses none of them.

# The prefix as an absolute path: `--prefix` may name one from the folder cmake was started in.
function(quillomarsh_install_prefix out)
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  if(NOT IS_ABSOLUTE "${prefix}")
    set(prefix "$ENV{PWD}/${prefix}")
  endif()
  cmake_path(NORMAL_PATH prefix)
  string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
  set(${out} "${prefix}" PARENT_SCOPE)
endfunction()

# Before anything is installed: which of the folders the install will fill (relative to the
# prefix), and of the folders above them, do not exist yet. In QUILLOMARSH_MADE_FOLDERS.
function(quillomarsh_note_missing_folders)
  set(made "")
  if("$ENV{DESTDIR}" STREQUAL "")
    quillomarsh_install_prefix(prefix)
    foreach(folder IN LISTS ARGN)
      set(path "${prefix}/${folder}")
      while(NOT EXISTS "${path}" AND NOT path STREQUAL "/")
        list(APPEND made "${path}")
        get_filename_component(path "${path}" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES made)
  endif()
  set(QUILLOMARSH_MADE_FOLDERS "${made}" PARENT_SCOPE)
endfunction()

# After everything is installed: the record written, earlier entries still there kept.
function(quillomarsh_record_install record)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  set(entries "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" earlier REGEX "^(file|folder) /")
    foreach(line IN LISTS earlier)
      string(REGEX REPLACE "^(file|folder) " "" path "${line}")
      if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        list(APPEND entries "${line}")
      endif()
    endforeach()
  endif()
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    list(APPEND entries "file ${file}")
  endforeach()
  foreach(folder IN LISTS QUILLOMARSH_MADE_FOLDERS)
    list(APPEND entries "folder ${folder}")
  endforeach()
  list(REMOVE_DUPLICATES entries)
  list(JOIN entries "\n" text)
  file(WRITE "${record}" "# What `cmake --install` put in here: `make uninstall` removes it.\n${text}\n")
endfunction()
