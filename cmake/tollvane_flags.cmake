# Flags shared by every target of the project.
add_library(tollvane_flags INTERFACE)
target_compile_features(tollvane_flags INTERFACE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tollvane_flags INTERFACE
    -Wall -Wextra -Wshadow -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor)
  if(WERROR)
    target_compile_options(tollvane_flags INTERFACE -Werror)
  endif()
elseif(MSVC)
  target_compile_options(tollvane_flags INTERFACE /W4 /utf-8 /permissive-)
  if(WERROR)
    target_compile_options(tollvane_flags INTERFACE /WX)
  endif()
endif()
if(WIN32)
  target_compile_definitions(tollvane_flags INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00)
endif()

target_compile_definitions(tollvane_flags INTERFACE
  TOLLVANE_OPERATOR_HOST="${TOLLVANE_OPERATOR_HOST}"
  TOLLVANE_OPENAI_API_HOST="${TOLLVANE_OPENAI_API_HOST}"
  TOLLVANE_OPENAI_PLATFORM_HOST="${TOLLVANE_OPENAI_PLATFORM_HOST}"
  TOLLVANE_VERSION="${PROJECT_VERSION}")

# Only a build for a local stand-in names a scheme for the download page; the default keeps every
# command line unchanged.
if(NOT TOLLVANE_OPERATOR_SCHEME STREQUAL "https")
  target_compile_definitions(tollvane_flags INTERFACE TOLLVANE_OPERATOR_SCHEME="${TOLLVANE_OPERATOR_SCHEME}")
endif()

if(SANITIZERS)
  target_compile_options(tollvane_flags INTERFACE -fsanitize=${SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(tollvane_flags INTERFACE -fsanitize=${SANITIZERS})
endif()

if(MINGW)
  # One self-contained .exe per program: no runtime DLLs to copy next to it under Wine.
  target_link_options(tollvane_flags INTERFACE -static -static-libgcc -static-libstdc++)
endif()

if(BUILD_FUZZ)
  # Coverage instrumentation for the code under test; the fuzz targets add the libFuzzer driver.
  target_compile_options(tollvane_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(tollvane_flags INTERFACE -fsanitize=address,undefined)
endif()
