# The real program on the headless backend: minimise and restore.
add_test(NAME shell_minimise_resumes
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/minimise_resumes.sh $<TARGET_FILE:zor-headless>)
