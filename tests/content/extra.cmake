# The asset compiler refuses bad source files with a message naming the file.
if(TARGET zor-assetc AND ZOR_ASSET_FILES)
  set(bad_dir ${CMAKE_CURRENT_LIST_DIR}/assets_bad)
  set(made_dir ${CMAKE_CURRENT_BINARY_DIR}/assets_bad)
  file(MAKE_DIRECTORY ${made_dir})

  # Faults made from the real files: one texel too bright, one triangle turned
  # inwards, one texture coordinate out of range.
  string(REPEAT "0 " 65535 zeros)
  file(WRITE ${made_dir}/too_bright.pgm "P2\n256 256\n63\n${zeros}64\n")
  list(GET ZOR_ASSET_FILES 19 ship_file)
  file(READ ${ship_file} ship_text)
  string(REGEX MATCH "triangle ([0-9]+) ([0-9]+) ([0-9]+)" first_triangle "${ship_text}")
  string(REPLACE "${first_triangle}" "triangle ${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_2}" inward "${ship_text}")
  file(WRITE ${made_dir}/inward.txt "${inward}")
  string(REGEX MATCH "vertex -?[0-9]+ -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+" first_vertex "${ship_text}")
  string(REGEX REPLACE " [0-9]+$" " 256" wide_vertex "${first_vertex}")
  string(REPLACE "${first_vertex}" "${wide_vertex}" wide "${ship_text}")
  file(WRITE ${made_dir}/wide_uv.txt "${wide}")
  string(FIND "${ship_text}" "part 7" flame_at)
  string(SUBSTRING "${ship_text}" 0 ${flame_at} before_flame)
  file(WRITE ${made_dir}/short_flame.txt
       "${before_flame}part 7 flame\ninside 0 12 82 0 12 90\nvertex 0 28 82 0 0\nvertex 20 12 82 0 0\nvertex 0 12 150 0 0\ntriangle 0 2 1\n")

  function(zor_assetc_rejects name index file pattern)
    set(files ${ZOR_ASSET_FILES})
    list(REMOVE_AT files ${index})
    list(INSERT files ${index} ${file})
    add_test(NAME assetc_rejects_${name}
             COMMAND zor-assetc ${made_dir}/${name}.cpp ${files})
    set_tests_properties(assetc_rejects_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
  endfunction()

  zor_assetc_rejects(not_an_image 0 ${bad_dir}/not_an_image.pgm "not_an_image.pgm: not a PGM file")
  zor_assetc_rejects(wrong_size 7 ${bad_dir}/wrong_size.pgm "wrong_size.pgm: image is 4 x 4, 256 x 256 expected")
  zor_assetc_rejects(too_bright 12 ${made_dir}/too_bright.pgm "too_bright.pgm: value 64 at row 255, column 255 is above 63")
  zor_assetc_rejects(not_a_wave 13 ${bad_dir}/not_a_wave.wav "not_a_wave.wav: not a RIFF WAVE file")
  zor_assetc_rejects(sixteen_bit 15 ${bad_dir}/sixteen_bit.wav "sixteen_bit.wav: format .*16 bits; PCM 11025 Hz mono 8-bit expected")
  zor_assetc_rejects(stereo 18 ${bad_dir}/stereo.wav "stereo.wav: format .*2 channel")
  zor_assetc_rejects(bad_keyword 19 ${bad_dir}/bad_keyword.txt "bad_keyword.txt: line 5: unknown keyword 'wobble'")
  zor_assetc_rejects(bad_index 19 ${bad_dir}/bad_index.txt "bad_index.txt: line 7: triangle names a vertex not defined")
  zor_assetc_rejects(inward 19 ${made_dir}/inward.txt "inward.txt: part 0 .*triangle 0 .* faces inwards")
  zor_assetc_rejects(wide_uv 19 ${made_dir}/wide_uv.txt "wide_uv.txt: line [0-9]+: texture coordinate outside 0..255")
  zor_assetc_rejects(short_flame 19 ${made_dir}/short_flame.txt "short_flame.txt: part 7 .*needs its tip, vertex 4")
  zor_assetc_rejects(not_a_png 20 ${bad_dir}/not_a_png.png "not_a_png.png: not a PNG file")
  add_test(NAME assetc_rejects_wrong_file_count COMMAND zor-assetc ${made_dir}/count.cpp ${bad_dir}/wrong_size.pgm)
  set_tests_properties(assetc_rejects_wrong_file_count PROPERTIES PASS_REGULAR_EXPRESSION "usage: zor-assetc")

  # Every real file passes and gives the embedded data the build uses.
  add_test(NAME assetc_accepts_the_real_assets COMMAND zor-assetc ${made_dir}/real.cpp ${ZOR_ASSET_FILES})
endif()

# The content tests also check the compiler's file readers directly.
if(TARGET zor_tests_content)
  target_sources(zor_tests_content PRIVATE ${CMAKE_SOURCE_DIR}/tools/asset_io.cpp)
endif()
