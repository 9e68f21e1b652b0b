# Copies the playable sounds (WAV and Ogg) of SOURCE into DESTINATION, the music tracks of
# SOURCE/ost and the voice-overs of SOURCE/plot (with its "jp" folder) into the same folders of
# DESTINATION; the raw decodes that the tests compare against stay behind.
file(GLOB sounds ${SOURCE}/*.wav ${SOURCE}/*.ogg)
file(MAKE_DIRECTORY ${DESTINATION})
foreach(sound ${sounds})
  file(COPY ${sound} DESTINATION ${DESTINATION})
endforeach()
foreach(folder ost plot plot/jp)
  file(GLOB tracks ${SOURCE}/${folder}/*.ogg)
  file(MAKE_DIRECTORY ${DESTINATION}/${folder})
  foreach(track ${tracks})
    file(COPY ${track} DESTINATION ${DESTINATION}/${folder})
  endforeach()
endforeach()
