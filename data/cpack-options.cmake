# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE): every file of the package carries
# the time SOURCE_DATE_EPOCH, the environment's or else the changelog's newest entry's
# (scripts/source-date-epoch.sh), so that two builds of one commit give the same package.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND bash ${CPACK_STACKEL_SOURCE_DIR}/scripts/source-date-epoch.sh
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
