# The built-in interface font: the atlas and glyph table are rendered from a
# system font at build time (tools/font_atlas) into the build folder.
set(VM_UI_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "TrueType face of the built-in interface font (fonts-dejavu-core)")
if(NOT EXISTS ${VM_UI_FONT})
  message(FATAL_ERROR "interface font ${VM_UI_FONT} not found (install fonts-dejavu-core)")
endif()
set(fe_font_src ${CMAKE_CURRENT_BINARY_DIR}/font_atlas_data.cpp)
add_custom_command(OUTPUT ${fe_font_src}
  COMMAND font_atlas ${VM_UI_FONT} ${fe_font_src}
  DEPENDS font_atlas ${VM_UI_FONT}
  COMMENT "Rendering the interface font atlas"
  VERBATIM)
target_sources(frontend PRIVATE ${fe_font_src})
