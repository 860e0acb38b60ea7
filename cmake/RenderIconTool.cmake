# The program icon's renderer (tools/render-icon.cpp), built for the machine that builds: it
# draws the icon with the program's own artwork code, so the installed icons and the Windows
# icon resource match the window's icon.
function(veltrano_add_render_icon_tool root)
  add_executable(veltrano_render_icon ${root}/tools/render-icon.cpp
                 ${root}/tools/IcoFile.h ${root}/tools/IcoFile.cpp
                 ${root}/src/ui/Artwork.h ${root}/src/ui/Artwork.cpp
                 ${root}/src/ui/Fonts.h ${root}/src/ui/Fonts.cpp
                 ${root}/src/ui/EmbeddedResource.h ${root}/src/ui/EmbeddedResource.cpp
                 ${root}/src/core/Log.h ${root}/src/core/Log.cpp)
  target_include_directories(veltrano_render_icon PRIVATE ${root}/src/ui ${root}/src/core ${root}/tools)
  target_link_libraries(veltrano_render_icon PRIVATE Qt6::Gui veltrano_settings)
endfunction()
