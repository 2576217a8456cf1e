# Builds the package afresh into PACKAGE_DIR and unpacks it into PACKAGE_DIR/root, so that
# the tests never see a file left over from an earlier package.
file(REMOVE_RECURSE ${PACKAGE_DIR})
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${PACKAGE_DIR}
  WORKING_DIRECTORY ${BUILD_DIR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg -x ${PACKAGE_FILE} ${PACKAGE_DIR}/root COMMAND_ERROR_IS_FATAL ANY)
