# The client program must not link the FFmpeg libraries, directly or through another library:
# they come with the RTSP module, on first use. The module itself must show them, so the check
# is known to see them where they are.
#   cmake -DPROGRAM=hovra -DMODULE=hovra_rtsp.so -P check-client-links.cmake
foreach(file PROGRAM MODULE)
  execute_process(COMMAND readelf -d ${${file}} OUTPUT_VARIABLE ${file}_needed RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${${file}}")
  endif()
endforeach()
# ldd lists what the loader maps at start: the program's libraries and theirs.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE program_loaded RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd could not read ${PROGRAM}")
endif()
if(NOT MODULE_needed MATCHES "NEEDED[^\n]*libavcodec\\.so")
  message(FATAL_ERROR "the RTSP module ${MODULE} does not list libavcodec: this check cannot see it")
endif()
foreach(library libavcodec libavformat libswscale libavutil)
  if(PROGRAM_needed MATCHES "NEEDED[^\n]*${library}\\.so")
    message(FATAL_ERROR "${PROGRAM} links ${library} itself")
  endif()
  if(program_loaded MATCHES "${library}\\.so")
    message(FATAL_ERROR "${PROGRAM} loads ${library} at start through another library")
  endif()
endforeach()
message(STATUS "${PROGRAM} loads no FFmpeg library at start")
