# Copies data/root into the installation tree. The installation's own choices (current language, saved
# port, the port map a real installation edits) are laid out only where there are none yet, so a
# rebuild or scripts/run does not undo them.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
  set(dst ${DST}/${f})
  if(f STREQUAL "lng/Dm3.con" OR f STREQUAL "bin/PortCom.ini" OR f STREQUAL "bin/Ports.ini")
    if(EXISTS ${dst})
      continue()
    endif()
  endif()
  get_filename_component(dir ${dst} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SRC}/${f} ${dst} ONLY_IF_DIFFERENT)
endforeach()
