# The floors of the program, ground first. A folder's library may use only folders on floors
# below its own; on one floor, only net/ may use mime/ (the POP3 client delivers header lists).
#
# Each folder's headers are reachable only through its own include root
# (<build>/include/<folder>/<folder> -> src/<folder>), which a library passes on to the libraries
# that use it. So a header of a folder that a library does not use is not found, and an include
# against the floors does not build.
set(SORRELIND_FLOORS
  "platform"
  "base"
  "mime;net;settings"
  "detect"
  "mailer"
  "run"
  "wizard"
  "app")
set(SORRELIND_SAME_FLOOR_USES "net>mime")

# The warnings every target of ours is built with.
set(SORRELIND_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast)

function(sorrelind_floor_of folder out)
  set(index 0)
  foreach(floor IN LISTS SORRELIND_FLOORS)
    string(REPLACE ";" "|" names "${floor}")
    if(folder MATCHES "^(${names})$")
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  message(FATAL_ERROR "src/${folder} is on no floor (cmake/SorrelindFloors.cmake)")
endfunction()

function(sorrelind_warnings target)
  target_compile_options(${target} PRIVATE ${SORRELIND_WARNINGS})
endfunction()

# sorrelind_folder_library(<folder> SOURCES <files...> [USES <folders...>] [LIBS <targets...>])
# The library sorrelind_<folder> of src/<folder>. USES names the folders of the program it builds
# on; each must lie below it. LIBS are outside libraries (Qt, OpenSSL ...).
function(sorrelind_folder_library folder)
  cmake_parse_arguments(L "" "" "SOURCES;USES;LIBS" ${ARGN})
  sorrelind_floor_of(${folder} here)
  set(used_targets)
  foreach(used IN LISTS L_USES)
    sorrelind_floor_of(${used} there)
    if(there GREATER_EQUAL here AND NOT "${folder}>${used}" IN_LIST SORRELIND_SAME_FLOOR_USES)
      message(FATAL_ERROR "src/${folder} may not use src/${used}: it is not on a floor below")
    endif()
    list(APPEND used_targets sorrelind_${used})
  endforeach()

  set(target sorrelind_${folder})
  add_library(${target} STATIC ${L_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${used_targets} ${L_LIBS})
  sorrelind_warnings(${target})
endfunction()
