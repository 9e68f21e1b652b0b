// the shot of the SHOOT clip
0.01.00[shot.wav,1]
