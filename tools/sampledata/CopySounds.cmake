# Copies the playable sounds (WAV and Ogg) of SOURCE into DESTINATION, the music tracks of
# SOURCE/ost into DESTINATION/ost; the raw decodes that the tests compare against stay behind.
file(GLOB sounds ${SOURCE}/*.wav ${SOURCE}/*.ogg)
file(MAKE_DIRECTORY ${DESTINATION})
foreach(sound ${sounds})
  file(COPY ${sound} DESTINATION ${DESTINATION})
endforeach()
file(GLOB tracks ${SOURCE}/ost/*.ogg)
file(MAKE_DIRECTORY ${DESTINATION}/ost)
foreach(track ${tracks})
  file(COPY ${track} DESTINATION ${DESTINATION}/ost)
endforeach()
