// Edge antialiasing over the tone-mapped picture, whose alpha holds its luma: FXAA 3.11's
// quality path with its default preset (12). A pixel whose neighbourhood has too little
// contrast is kept; otherwise the edge through it is followed both ways to its ends, and the
// pixel is resampled across the edge by how far it lies from the nearer end, or by the
// sub-pixel blend where that is larger. The console constants are not used.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param tex2d TexSrc2
//@param tex2d TexSrc3
//@param vec4 fxaaQualityRcpFrame
//@param vec4 fxaaConsoleRcpFrameOpt
//@param vec4 fxaaConsoleRcpFrameOpt2
//@param vec4 fxaaConsole360RcpFrameOpt2
//@param vec4 fxaaQualitySubpix
//@param vec4 fxaaQualityEdgeThreshold
//@param vec4 fxaaQualityEdgeThresholdMin
//@param vec4 fxaaConsoleEdgeSharpness
//@param vec4 fxaaConsoleEdgeThreshold
//@param vec4 fxaaConsoleEdgeThresholdMin
//@param vec4 fxaaConsole360ConstDir

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
#define FXAA_SEARCH_STEPS 5
const float kSearchStep[FXAA_SEARCH_STEPS] = float[](1.0, 1.5, 2.0, 4.0, 12.0);

float lumaAt(vec2 uv) { return textureLod(TexSrc, uv, 0.0).a; }
float lumaOff(vec2 uv, float x, float y) { return lumaAt(uv + vec2(x, y) * fxaaQualityRcpFrame.xy); }

void PShader() {
    vec2 rcpFrame = fxaaQualityRcpFrame.xy;
    vec2 posM = screenUv;
    vec4 rgbyM = textureLod(TexSrc, posM, 0.0);
    float lumaM = rgbyM.a;
    float lumaS = lumaOff(posM, 0.0, 1.0);
    float lumaE = lumaOff(posM, 1.0, 0.0);
    float lumaN = lumaOff(posM, 0.0, -1.0);
    float lumaW = lumaOff(posM, -1.0, 0.0);

    float rangeMax = max(max(lumaN, lumaW), max(lumaE, max(lumaS, lumaM)));
    float rangeMin = min(min(lumaN, lumaW), min(lumaE, min(lumaS, lumaM)));
    float range = rangeMax - rangeMin;
    if (range < max(fxaaQualityEdgeThresholdMin.x, rangeMax * fxaaQualityEdgeThreshold.x)) {
        outColor0 = rgbyM;
        return;
    }

    float lumaNW = lumaOff(posM, -1.0, -1.0);
    float lumaSE = lumaOff(posM, 1.0, 1.0);
    float lumaNE = lumaOff(posM, 1.0, -1.0);
    float lumaSW = lumaOff(posM, -1.0, 1.0);

    float lumaNS = lumaN + lumaS;
    float lumaWE = lumaW + lumaE;
    float subpixRcpRange = 1.0 / range;
    float subpixNSWE = lumaNS + lumaWE;
    float edgeHorz1 = -2.0 * lumaM + lumaNS;
    float edgeVert1 = -2.0 * lumaM + lumaWE;
    float lumaNESE = lumaNE + lumaSE;
    float lumaNWNE = lumaNW + lumaNE;
    float edgeHorz2 = -2.0 * lumaE + lumaNESE;
    float edgeVert2 = -2.0 * lumaN + lumaNWNE;
    float lumaNWSW = lumaNW + lumaSW;
    float lumaSWSE = lumaSW + lumaSE;
    float edgeHorz4 = abs(edgeHorz1) * 2.0 + abs(edgeHorz2);
    float edgeVert4 = abs(edgeVert1) * 2.0 + abs(edgeVert2);
    float edgeHorz3 = -2.0 * lumaW + lumaNWSW;
    float edgeVert3 = -2.0 * lumaS + lumaSWSE;
    float edgeHorz = abs(edgeHorz3) + edgeHorz4;
    float edgeVert = abs(edgeVert3) + edgeVert4;

    float subpixNWSWNESE = lumaNWSW + lumaNESE;
    float lengthSign = rcpFrame.x;
    bool horzSpan = edgeHorz >= edgeVert;
    float subpixA = subpixNSWE * 2.0 + subpixNWSWNESE;
    if (!horzSpan) {
        lumaN = lumaW;
        lumaS = lumaE;
    } else {
        lengthSign = rcpFrame.y;
    }
    float subpixB = subpixA * (1.0 / 12.0) - lumaM;

    float gradientN = lumaN - lumaM;
    float gradientS = lumaS - lumaM;
    float lumaNN = lumaN + lumaM;
    float lumaSS = lumaS + lumaM;
    bool pairN = abs(gradientN) >= abs(gradientS);
    float gradient = max(abs(gradientN), abs(gradientS));
    if (pairN) lengthSign = -lengthSign;
    float subpixC = clamp(abs(subpixB) * subpixRcpRange, 0.0, 1.0);

    vec2 posB = posM;
    vec2 offNP = horzSpan ? vec2(rcpFrame.x, 0.0) : vec2(0.0, rcpFrame.y);
    if (!horzSpan) posB.x += lengthSign * 0.5;
    else posB.y += lengthSign * 0.5;

    vec2 posN = posB - offNP * kSearchStep[0];
    vec2 posP = posB + offNP * kSearchStep[0];
    float subpixD = -2.0 * subpixC + 3.0;
    float lumaEndN = lumaAt(posN);
    float subpixE = subpixC * subpixC;
    float lumaEndP = lumaAt(posP);

    if (!pairN) lumaNN = lumaSS;
    float gradientScaled = gradient * 0.25;
    float lumaMM = lumaM - lumaNN * 0.5;
    float subpixF = subpixD * subpixE;
    bool lumaMLTZero = lumaMM < 0.0;

    lumaEndN -= lumaNN * 0.5;
    lumaEndP -= lumaNN * 0.5;
    bool doneN = abs(lumaEndN) >= gradientScaled;
    bool doneP = abs(lumaEndP) >= gradientScaled;
    if (!doneN) posN -= offNP * kSearchStep[1];
    if (!doneP) posP += offNP * kSearchStep[1];
    for (int i = 2; i < FXAA_SEARCH_STEPS && !(doneN && doneP); ++i) {
        if (!doneN) lumaEndN = lumaAt(posN) - lumaNN * 0.5;
        if (!doneP) lumaEndP = lumaAt(posP) - lumaNN * 0.5;
        doneN = abs(lumaEndN) >= gradientScaled;
        doneP = abs(lumaEndP) >= gradientScaled;
        if (!doneN) posN -= offNP * kSearchStep[i];
        if (!doneP) posP += offNP * kSearchStep[i];
    }

    float dstN = horzSpan ? posM.x - posN.x : posM.y - posN.y;
    float dstP = horzSpan ? posP.x - posM.x : posP.y - posM.y;
    bool goodSpanN = (lumaEndN < 0.0) != lumaMLTZero;
    bool goodSpanP = (lumaEndP < 0.0) != lumaMLTZero;
    float spanLength = dstP + dstN;
    bool directionN = dstN < dstP;
    float dst = min(dstN, dstP);
    bool goodSpan = directionN ? goodSpanN : goodSpanP;
    float subpixG = subpixF * subpixF;
    float pixelOffset = dst * (-1.0 / spanLength) + 0.5;
    float subpixH = subpixG * fxaaQualitySubpix.x;
    float pixelOffsetSubpix = max(goodSpan ? pixelOffset : 0.0, subpixH);
    if (!horzSpan) posM.x += pixelOffsetSubpix * lengthSign;
    else posM.y += pixelOffsetSubpix * lengthSign;
    outColor0 = vec4(textureLod(TexSrc, posM, 0.0).rgb, lumaM);
}
#endif
