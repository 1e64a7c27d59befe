# Copies data/root into the installation tree. The installer's own choices (current language, saved
# port) are kept once the program has written them, so a rebuild does not undo them.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
  set(dst ${DST}/${f})
  if(f STREQUAL "lng/Dm3.con" OR f STREQUAL "bin/PortCom.ini")
    if(EXISTS ${dst})
      continue()
    endif()
  endif()
  get_filename_component(dir ${dst} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SRC}/${f} ${dst} ONLY_IF_DIFFERENT)
endforeach()
