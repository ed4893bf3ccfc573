# Run by CPack on its staging tree (the project installed under usr/) before the Debian
# package is packed: lays the install out as Debian lays out a game.
#   usr/bin/*               -> usr/games/ (the game and its tools, towareze-pack,
#                              towareze-arena, towareze-screens: a package of the games section keeps its
#                              programs there), stripped as dh_strip strips
#   usr/share/towareze/     -> usr/share/games/towareze/ (the game looks there from
#                              usr/games, as it looks in share/towareze from bin)
#   manual pages            -> compressed with gzip -9n; the game's page names the
#                              games layout's data folder
#   usr/share/doc/towareze/ -> the copyright file and the changelog
set(root "${CPACK_TEMPORARY_DIRECTORY}/usr")
set(files "${CPACK_TOWAREZE_PACKAGE_FILES}")
if(NOT EXISTS "${root}/bin/towareze" OR NOT IS_DIRECTORY "${root}/share/towareze")
  message(FATAL_ERROR "the staging tree ${root} holds no installed game")
endif()

function(make_dir dir)
  file(MAKE_DIRECTORY "${dir}")
  file(CHMOD "${dir}" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# Copies FROM to TO as a 0644 file, compressed with gzip -9n (no name, no time stamp, so
# the same input always gives the same bytes) when COMPRESS is given.
function(put_file from to)
  cmake_parse_arguments(arg "COMPRESS" "" "" ${ARGN})
  if(arg_COMPRESS)
    execute_process(COMMAND gzip -9n -c "${from}" OUTPUT_FILE "${to}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip ${from} failed")
    endif()
  else()
    file(COPY_FILE "${from}" "${to}")
  endif()
  file(CHMOD "${to}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

make_dir("${root}/games")
foreach(program towareze towareze-pack towareze-arena towareze-screens)
  file(RENAME "${root}/bin/${program}" "${root}/games/${program}")
  execute_process(COMMAND "${CPACK_TOWAREZE_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${root}/games/${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()
file(GLOB left "${root}/bin/*")
if(left)
  message(FATAL_ERROR "programs the games layout does not place: ${left}")
endif()
file(REMOVE_RECURSE "${root}/bin")
make_dir("${root}/share/games")
file(RENAME "${root}/share/towareze" "${root}/share/games/towareze")

put_file("${files}/towareze.6" "${root}/share/man/man6/towareze.6.gz" COMPRESS)
file(REMOVE "${root}/share/man/man6/towareze.6")
foreach(page towareze-pack towareze-arena towareze-screens)
  put_file("${root}/share/man/man1/${page}.1" "${root}/share/man/man1/${page}.1.gz" COMPRESS)
  file(REMOVE "${root}/share/man/man1/${page}.1")
endforeach()

make_dir("${root}/share/doc")
make_dir("${root}/share/doc/towareze")
put_file("${files}/copyright" "${root}/share/doc/towareze/copyright")
put_file("${files}/changelog" "${root}/share/doc/towareze/changelog.gz" COMPRESS)
