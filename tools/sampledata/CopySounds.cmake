# Copies the playable sounds (WAV and Ogg) of SOURCE into DESTINATION; the raw decodes that
# the tests compare against stay behind.
file(GLOB sounds ${SOURCE}/*.wav ${SOURCE}/*.ogg)
file(MAKE_DIRECTORY ${DESTINATION})
foreach(sound ${sounds})
  file(COPY ${sound} DESTINATION ${DESTINATION})
endforeach()
