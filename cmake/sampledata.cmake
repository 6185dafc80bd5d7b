# The sample world: every binary file of data/ is made at build time from the
# readable sources beside it, with the project's tools, into data/ itself (the
# game's working folder). The outputs are git-ignored; the same sources give
# the same bytes on every build.
set(vix_data ${CMAKE_SOURCE_DIR}/data)
set(vix_sample_targets)

# Textures: the menus and display, the level models' and the pickups'.
vix_texgen(sample_menuhud_textures ${vix_data}/textures/menuhud.tex ${vix_data}/menuhud/textures)
vix_texgen(sample_level_textures ${vix_data}/textures/levels.tex ${vix_data}/models/levels)
vix_texgen(sample_prop_textures ${vix_data}/textures/props.tex ${vix_data}/models/props)
list(APPEND vix_sample_targets sample_menuhud_textures sample_level_textures sample_prop_textures)

# Language files.
vix_locwrite(sample_language ${vix_data}/loc/source/languages.txt ${vix_data}/loc)
list(APPEND vix_sample_targets sample_language)

# Level models and navigation meshes; the pickup models.
foreach(level menu 1_0 1_1 1_7 2_1)
  vix_levelgen(sample_level_${level} ${vix_data}/levels/src/${level}.lvl ${vix_data}/models/levels)
  list(APPEND vix_sample_targets sample_level_${level})
endforeach()
foreach(prop skull salvage powercell door flower lift hatch rocket gong signal crate spring lever millstone cart boulder plinth fire)
  vix_levelgen(sample_prop_${prop} ${vix_data}/models/src/${prop}.lvl ${vix_data}/models/props)
  list(APPEND vix_sample_targets sample_prop_${prop})
endforeach()

# The characters and the enemy: skinned models, skins and clips.
foreach(rig grix kesh tobble quorr grunt)
  vix_riggen(sample_rig_${rig} ${vix_data}/rigs/${rig}.rig ${vix_data}/models/chars)
  list(APPEND vix_sample_targets sample_rig_${rig})
endforeach()

# Sound banks.
set(vix_sample_files)
foreach(bank "menu=audio/sfx/generic/menu" "effects=audio/banks/effects")
  string(REPLACE "=" ";" parts ${bank})
  list(GET parts 0 source)
  list(GET parts 1 target)
  get_filename_component(folder ${vix_data}/${target} DIRECTORY)
  add_custom_command(OUTPUT ${vix_data}/${target}.xab
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND xabwrite ${vix_data}/audio/banks/${source}.bank ${vix_data}/${target}.xab
    DEPENDS xabwrite ${vix_data}/audio/banks/${source}.bank
    COMMENT "Writing the sound bank ${target}.xab")
  list(APPEND vix_sample_files ${vix_data}/${target}.xab)
endforeach()

# Streams: every "<name>.stream" under audio/streams makes "<name>.wav" beside it.
file(GLOB_RECURSE vix_sample_streams CONFIGURE_DEPENDS ${vix_data}/audio/streams/*.stream)
foreach(stream IN LISTS vix_sample_streams)
  string(REGEX REPLACE "\\.stream$" ".wav" wav ${stream})
  file(RELATIVE_PATH name ${vix_data} ${wav})
  add_custom_command(OUTPUT ${wav}
    COMMAND wavwrite ${stream} ${wav}
    DEPENDS wavwrite ${stream}
    COMMENT "Writing the stream ${name}")
  list(APPEND vix_sample_files ${wav})
endforeach()

add_custom_target(sample_data ALL DEPENDS ${vix_sample_files})
add_dependencies(sample_data ${vix_sample_targets} page_fonts editor_font)
if(VIX_SANITIZE)
  # As the tools: made only when a test program needs it.
  set_target_properties(sample_data PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

# The checks of the generated data: every file through its reader, the
# placements over the level meshes, the limits the game's code holds.
file(GLOB vix_data_check_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data_check/*.cpp)
add_executable(data_check_tests ${vix_data_check_srcs})
target_include_directories(data_check_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
vix_build_paths(data_check_tests VIX_SAMPLE_DATA "${vix_data}/")
vix_unity(data_check_tests)
# The whole game, as grix links it: its class list pulls in every class a
# data file may name (without unity batches nothing else would).
vix_link_whole(data_check_tests PRIVATE tolv_game)
target_link_libraries(data_check_tests PRIVATE tinyxml2::tinyxml2 GTest::gtest GTest::gtest_main)
vix_link_test_support(data_check_tests)
add_dependencies(data_check_tests sample_data)
vix_gtest(data_check_tests)

# The level-load benchmark reads the generated data and draws through the
# tests' headless window.
if(TARGET bench_level_load)
  vix_link_test_support(bench_level_load)
  target_include_directories(bench_level_load PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(bench_level_load sample_data)
endif()
# The level-frame benchmark runs the game on the generated data.
if(TARGET bench_level_frame)
  add_dependencies(bench_level_frame sample_data)
endif()

# A test program that runs the game driver in process on data/. Its tests
# carry the CTest label "play" (tools/coverage.sh measures what they reach).
# vix_game_on_data_test(<name> [SHARDS <n>] <sources...> [PATHS <name> <path>...])
# PATHS gives it places of the build tree besides data/ (vix_build_paths).
function(vix_game_on_data_test name)
  cmake_parse_arguments(A "" "SHARDS" "PATHS" ${ARGN})
  set(shards)
  if(A_SHARDS)
    set(shards SHARDS ${A_SHARDS})
  endif()
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  vix_link_whole(${name} PRIVATE tolv_game)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  vix_link_test_support(${name})
  vix_build_paths(${name} VIX_SAMPLE_DATA "${vix_data}/" ${A_PATHS})
  vix_unity(${name})
  add_dependencies(${name} sample_data)
  vix_gtest(${name} ${shards} LABELS play)
endfunction()

# The end-to-end test: the game played by keys.
file(GLOB vix_e2e_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp)
vix_game_on_data_test(e2e_tests ${vix_e2e_srcs})
# The menus toured, and the sample world played by random keys, each a test
# (and so a shard's process) of its own: the memory manager's lists whole
# after many level changes.
vix_game_on_data_test(e2e_soak_tests ${CMAKE_SOURCE_DIR}/tests/e2e_soak/soak_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp)
# The sample world played through by keys as a player plays it, steered
# along the levels' navigation meshes: a program for each level (the later
# ones from a saved game), so that they run side by side and a failure in
# one level hides nothing of the next. The walk is built once.
add_library(e2e_play_walk OBJECT
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/walk_state.cpp ${CMAKE_SOURCE_DIR}/tests/e2e_play/frame_watches.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/framing_watch.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/steering.cpp ${CMAKE_SOURCE_DIR}/tests/e2e_play/collecting.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/fighting.cpp ${CMAKE_SOURCE_DIR}/tests/e2e_play/level_walk.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/yard_play.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/boss_level.cpp ${CMAKE_SOURCE_DIR}/tests/e2e_play/court_play.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/navpath.cpp ${CMAKE_SOURCE_DIR}/tests/e2e_play/arena_staging.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e_play/boss_steps.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp
            ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
target_include_directories(e2e_play_walk PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
vix_build_paths(e2e_play_walk)
vix_unity(e2e_play_walk)
target_link_libraries(e2e_play_walk PRIVATE tolv_game GTest::gtest)
add_dependencies(e2e_play_walk sample_data)
foreach(level 1_0 1_1 1_7 2_1)
  vix_game_on_data_test(e2e_play_${level}_tests ${CMAKE_SOURCE_DIR}/tests/e2e_play/level_${level}_test.cpp
                        $<TARGET_OBJECTS:e2e_play_walk>)
endforeach()
# How the sample world looks in play: skies, no slivers, characters that
# stand out from their ground.
vix_game_on_data_test(look_tests ${CMAKE_SOURCE_DIR}/tests/e2e_look/look_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e_look/look.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
# The menus as a player reads them: every text's contrast and its panel.
vix_game_on_data_test(menu_look_tests ${CMAKE_SOURCE_DIR}/tests/e2e_look/menu_look_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e_look/screen_texts.cpp ${CMAKE_SOURCE_DIR}/tests/e2e_look/look.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
# The README's pictures of the game (docs/pictures), taken from the game on
# data/ by game_pictures: `cmake --build build --target readme_pictures`
# takes them again when a source of the sample world has changed.
add_executable(game_pictures EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/e2e_look/pictures_main.cpp
               ${CMAKE_SOURCE_DIR}/tests/e2e_look/look.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp
               ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
target_include_directories(game_pictures PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
vix_link_whole(game_pictures PRIVATE tolv_game)
vix_link_test_support(game_pictures)
vix_build_paths(game_pictures VIX_SAMPLE_DATA "${vix_data}/")
vix_unity(game_pictures)
add_dependencies(game_pictures sample_data)
file(GLOB_RECURSE vix_picture_sources CONFIGURE_DEPENDS ${vix_data}/*.qsx ${vix_data}/*.tex ${vix_data}/*.lvl
     ${vix_data}/*.rig ${vix_data}/*.xml ${vix_data}/*.fx ${vix_data}/loc/source/*.txt)
# The pictures are committed files of the source tree, not outputs of the
# build: the command's output is a stamp in the build folder, so that cleaning
# the build never deletes them.
set(vix_pictures ${CMAKE_SOURCE_DIR}/docs/pictures)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/readme_pictures.stamp
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
          $<TARGET_FILE:game_pictures> ${vix_pictures}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/readme_pictures.stamp
  DEPENDS game_pictures ${vix_picture_sources}
  COMMENT "Taking the README's pictures of the game")
add_custom_target(readme_pictures DEPENDS ${CMAKE_BINARY_DIR}/readme_pictures.stamp)
# Missing and damaged files: one at a time in a copy of data/, the game run
# into the first level. Each test starts a game in a child process, and the
# shards' own processes start none: eleven shards of three games each keep a
# shard's time well inside its limit on a two-core machine.
vix_game_on_data_test(e2e_failures_tests SHARDS 11 ${CMAKE_SOURCE_DIR}/tests/e2e_failures/failures_test.cpp)
# A game pad plugged in before the start works the menus and a level, and is
# unplugged and plugged in again.
vix_game_on_data_test(pad_tests ${CMAKE_SOURCE_DIR}/tests/e2e_pad/pad_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
# Level 2_1's court by keys: the mill's lever, its belt and its millstone.
vix_game_on_data_test(court_tests ${CMAKE_SOURCE_DIR}/tests/e2e_court/court_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
# The fire in 1_1's yard as a player meets it: burnt, beaten out, kindled
# again and smothered by a rocket.
vix_game_on_data_test(fire_tests ${CMAKE_SOURCE_DIR}/tests/e2e_fire/fire_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
# The loading screen on a slow disc, and a read that fails on a damaged one.
vix_game_on_data_test(e2e_slowdisk_tests ${CMAKE_SOURCE_DIR}/tests/e2e_loading/slow_disk_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_frames.cpp)
# 1_0's camp by keys: the far horn's answer to the bell, heard through the
# mixer's hands.
vix_game_on_data_test(e2e_camp_tests ${CMAKE_SOURCE_DIR}/tests/e2e_camp/camp_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp)
# The key that ends the legal screens, held into the menus.
vix_game_on_data_test(handover_tests SHARDS 1 ${CMAKE_SOURCE_DIR}/tests/start/handover_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp)
# grix ended by signals in each phase, by its quit item, and started away
# from its data.
vix_game_on_data_test(signal_tests ${CMAKE_SOURCE_DIR}/tests/start/signal_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp PATHS GRIX_PROGRAM $<TARGET_FILE:grix>)
add_dependencies(signal_tests grix)
# Ten games at a time ended by signals.
vix_game_on_data_test(signal_crowd_tests SHARDS 1 ${CMAKE_SOURCE_DIR}/tests/start/signal_crowd_test.cpp
                      ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_driver.cpp PATHS GRIX_PROGRAM $<TARGET_FILE:grix>)
add_dependencies(signal_crowd_tests grix)
# The signal programs measure how soon a game ends, and a process ends only
# when each of its threads has had a turn on a processor to end. The GL
# driver's shader cache on disc is written by a thread of the lowest
# priority (nice 19), which on a loaded machine (the suite itself) waits
# seconds for its turn, and whichever thread ends last frees the process's
# memory: their games run without it.
foreach(program signal_tests signal_crowd_tests)
  vix_gtest_properties(${program} ENVIRONMENT_MODIFICATION "MESA_SHADER_CACHE_DISABLE=set:true")
endforeach()
# The crowd's games are cut by the guard after a grace of their own processor
# time, so their ends in real time follow how many share a processor: the
# crowd asks for its three processors, and takes the whole machine where it
# has fewer, no other test beside it.
vix_gtest_properties(signal_crowd_tests PROCESSORS 3)
# The longest programs start first (CTest starts the dearest tests first; a
# fresh clone has no measured times yet), so that on a two-core machine they
# do not start last and run on alone after every other test has ended.
vix_gtest_properties(e2e_soak_tests COST 300)
vix_gtest_properties(e2e_failures_tests COST 100)
vix_gtest_properties(look_tests COST 100)
