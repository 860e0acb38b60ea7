# Settings every target of the project links: language level, warnings, Qt hygiene.
add_library(veltrano_settings INTERFACE)
target_compile_features(veltrano_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_definitions(veltrano_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(veltrano_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wnull-dereference -Wformat=2)
  if(VELTRANO_WERROR)
    target_compile_options(veltrano_settings INTERFACE -Werror)
  endif()
  if(VELTRANO_SANITIZE)
    target_compile_options(veltrano_settings INTERFACE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(veltrano_settings INTERFACE -fsanitize=address,undefined)
  endif()
elseif(MSVC)
  target_compile_options(veltrano_settings INTERFACE /W4 /utf-8 /permissive-)
  if(VELTRANO_WERROR)
    target_compile_options(veltrano_settings INTERFACE /WX)
  endif()
endif()
