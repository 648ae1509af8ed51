# Pages talk through the host and the session, never through each other: no page or dialog of
# the wizard includes another page's header. The main window (frm_main*), which is the host,
# holds the pages; tag_page.h is the MP3 and WMA pages' shared base.
# Usage: cmake -DSOURCE_DIR=<src folder> -P check_page_includes.cmake
file(GLOB sources ${SOURCE_DIR}/output/*.cpp ${SOURCE_DIR}/output/*.h ${SOURCE_DIR}/tracks/*.cpp
     ${SOURCE_DIR}/tracks/*.h ${SOURCE_DIR}/wizard/*.cpp ${SOURCE_DIR}/wizard/*.h)
set(found "")
foreach(source ${sources})
  get_filename_component(name ${source} NAME_WE)
  if(name MATCHES "^(frm_main|frm_main_pages|main)$")
    continue()
  endif()
  file(STRINGS ${source} includes REGEX "^#include \"(output|tracks|wizard)/[a-z_]+_page\\.h\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"[a-z]+/([a-z_]+_page)\\.h\".*" "\\1" header "${line}")
    if(NOT header STREQUAL name AND NOT header STREQUAL "tag_page")
      string(APPEND found "\n  ${source}: ${line}")
    endif()
  endforeach()
  file(STRINGS ${source} host REGEX "^#include \"wizard/frm_main\\.h\"")
  if(host)
    string(APPEND found "\n  ${source}: includes the main window")
  endif()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "A page reaches into another page:${found}")
endif()
