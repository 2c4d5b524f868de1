# The real program on the headless backend: minimise and restore.
add_test(NAME shell_minimise_resumes
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/minimise_resumes.sh $<TARGET_FILE:zor-headless>)
# The same game, frames back to back and paced: the same figures at every tick.
add_test(NAME shell_paced_stats_match
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/paced_stats_match.sh $<TARGET_FILE:zor-headless>)

# The arrow block and the pad, pause, the kept files and the volume.
add_test(NAME shell_player_controls
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/player_controls.sh $<TARGET_FILE:zor-headless>)
