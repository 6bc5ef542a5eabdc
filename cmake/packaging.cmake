# What the releases need from the build: install rules and, on Windows, a version resource
# per program. The packages themselves are made by scripts/dist.sh (make dist).
include(GNUInstallDirs)

set(SUITE_PRODUCT_NAME "Android console suite")

# Each program's job, shown by Explorer as the file description.
set(SUITE_JOB_quillmark "用测试密钥签名APK")
set(SUITE_JOB_cargodrop "安装APK")
set(SUITE_JOB_quillpush "签名并安装APK")
set(SUITE_JOB_devprobe "显示设备信息")
set(SUITE_JOB_paneset "设置屏幕分辨率")
set(SUITE_JOB_panerevert "恢复屏幕分辨率")
set(SUITE_JOB_scalewise "设置或恢复屏幕密度")
set(SUITE_JOB_keyswitch "启用输入法")
set(SUITE_JOB_conchline "打开设备Shell")
set(SUITE_JOB_airtether "通过网络连接设备")
set(SUITE_JOB_daemonkick "重启adb服务")

if(WIN32)
  enable_language(RC)
endif()

# Called by add_tool for every program.
function(suite_release_tool name)
  if(NOT DEFINED SUITE_JOB_${name})
    message(FATAL_ERROR "cmake/packaging.cmake: no job text for the program ${name}")
  endif()
  if(WIN32)
    set(SUITE_TOOL ${name})
    set(SUITE_JOB "${SUITE_JOB_${name}}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
      ${PROJECT_BINARY_DIR}/version/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/version/${name}.rc)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${name}.1 ${PROJECT_BINARY_DIR}/man/${name}.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
