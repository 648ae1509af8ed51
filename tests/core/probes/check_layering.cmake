# Builds the layering probes of one build folder and checks what they prove:
#   pw_probe_core_only           a source of Qt Core and core headers builds against pw_core;
#   pw_probe_widget_<library>    a source including <QWidget> does not build against <library>;
#   pw_probe_qualified_<library> nor one including <QtWidgets/QWidget>;
#   each of UP_PROBES            a source including a header of a higher layer does not build
#                                against the lower library.
# Each refused probe must fail for the reason it was written for, never for another one. The
# refused probes are built in one run that goes on past failures; each one's part of the output
# (from its "FAILED:" line to the next) is judged on its own.
# Usage: cmake -DBUILD_DIR=<build folder> "-DLIBRARIES=pw_core;pw_settings" "-DUP_PROBES=..." -P check_layering.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target pw_probe_core_only
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "A Qt Core source with core headers does not build against pw_core:\n${out}")
endif()

set(probes "")
set(reasons "")
foreach(library ${LIBRARIES})
  list(APPEND probes pw_probe_widget_${library} pw_probe_qualified_${library})
endforeach()
foreach(probe ${UP_PROBES})
  list(APPEND probes ${probe})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probes} -- -k 0
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# One block per failed compilation, each starting with its FAILED line.
string(REPLACE "FAILED:" ";FAILED:" blocks "${out}")

function(expect_refused probe why reason)
  set(found "")
  foreach(block ${blocks})
    if(block MATCHES "^FAILED:[^\n]*/${probe}\\.dir/")
      set(found "${block}")
    endif()
  endforeach()
  if(found STREQUAL "")
    message(FATAL_ERROR "${probe} built: ${why}\n${out}")
  endif()
  if(NOT found MATCHES "${reason}")
    message(FATAL_ERROR "${probe} failed for another reason than ${why}:\n${found}")
  endif()
  message(STATUS "${probe}: refused (${why})")
endfunction()

foreach(library ${LIBRARIES})
  expect_refused(pw_probe_widget_${library} "<QWidget> reaches ${library}"
                 "QWidget'?:? (No such file|file not found)")
  expect_refused(pw_probe_qualified_${library} "<QtWidgets/QWidget> reaches ${library}"
                 "Qt Widgets is out of reach of this library")
endforeach()
foreach(probe ${UP_PROBES})
  expect_refused(${probe} "a higher layer's header reaches a lower library" "(No such file|file not found)")
endforeach()
