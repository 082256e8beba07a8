/*
 * Builds the correction engine's names as global constants, each holding one name both as a byte
 * string and as Qt text. Nearly all are made from a literal, which allocates a data block with a
 * count of one; four are copies of an earlier constant and raise that block's count instead. They
 * share one unit because C++ fixes the order of dynamic initialisation only within a unit, and the
 * copies depend on that order. The header has to come first: a const at namespace scope has
 * internal linkage unless an earlier extern declaration gives it external linkage.
 */
#include "CEParameterKeys.h"

// Definition order is construction order: a copy is built right after the
// constant it shares.

// Markers and general
const CCEDualString kCEAuto("Auto");
// Built at run time during static initialisation, not by the compiler. Here the constructor stores
// 15 bytes and decodes them as UTF-8 into 15 characters, the same number because the name is plain
// ASCII. Code that runs before this line still finds a zeroed pointer and would read the key as
// empty.
const CCEDualString kCEDCVCustomActive("DCVCustomActive");
const CCEDualString kCEActiveCorrectionID("ActiveCorrectionID");
const CCEDualString kCEAutoCropCalculations("AutoCropCalculations");
// Tool and slider changes have separate keys for keystoning and for horizon, four in all. Equality
// compares whole texts, so a shared beginning such as "KeystoningChangedBy" never makes two keys
// match.
const CCEDualString kCEKeystoningChangedByTool("KeystoningChangedByTool");
const CCEDualString kCEKeystoningChangedBySlider("KeystoningChangedBySlider");
const CCEDualString kCEHorizonChangedByTool("HorizonChangedByTool");
const CCEDualString kCEHorizonChangedBySlider("HorizonChangedBySlider");
// Not the same key as "HorizonAutoStatus" in the perspective group; the two texts differ and share
// no data.
const CCEDualString kCEHorizonAutoIsPressed("HorizonAutoIsPressed");

// Distortion
const CCEDualString kCEDistortionActive("DistortionActive");
const CCEDualString kCEDistortionType("DistortionType");
const CCEDualString kCEDistortionFocus("DistortionFocus");
const CCEDualString kCEDistortionIntensity("DistortionIntensity");
const CCEDualString kCEDistortionKeepRatio("DistortionKeepRatio");
const CCEDualString kCEDistortionFocal("DistortionFocal");
// Grouped by its first word: the text starts with "Distortion", so it belongs here and equals none
// of the "Anamorphosis..." keys further down.
const CCEDualString kCEDistortionAnamorphosisKeepEntireImage("DistortionAnamorphosisKeepEntireImage");
// The last three names of this group carry no "Distortion" prefix. They have the same C++ type as
// the keys above, so the compiler will not notice if one is passed where the other is meant.
const CCEDualString kCEBarrel("Barrel");
const CCEDualString kCEPincushion("Pincushion");
const CCEDualString kCEFisheye("Fisheye");

// Vignetting
const CCEDualString kCEVignettingActive("VignettingActive");
const CCEDualString kCEVignettingType("VignettingType");
const CCEDualString kCEVignettingIntensity("VignettingIntensity");
// The "Auto" ending makes an independent key, not a flag on the one above. Nothing derives one
// from the other, so a new pair needs both texts written here and both constants declared in the
// header.
const CCEDualString kCEVignettingIntensityAuto("VignettingIntensityAuto");
const CCEDualString kCEVignettingClipping("VignettingClipping");
const CCEDualString kCEVignettingClippingAuto("VignettingClippingAuto");
const CCEDualString kCEVignettingMidFieldIntensity("VignettingMidFieldIntensity");

// Chromatic aberration
const CCEDualString kCEChromaticAberrationActive("ChromaticAberrationActive");
const CCEDualString kCEChromaticAberrationIntensity("ChromaticAberrationIntensity");
const CCEDualString kCEChromaticAberrationIntensityAuto("ChromaticAberrationIntensityAuto");
// Three texts in this group end in "Active": the plain one, this one and the "Lateral" one. They
// differ only in the middle, so check the whole name when choosing between them.
const CCEDualString kCEChromaticAberrationPurpleActive("ChromaticAberrationPurpleActive");
const CCEDualString kCEChromaticAberrationSize("ChromaticAberrationSize");
const CCEDualString kCEChromaticAberrationSizeAuto("ChromaticAberrationSizeAuto");
const CCEDualString kCEChromaticAberrationLateralActive("ChromaticAberrationLateralActive");

// Anamorphosis
const CCEDualString kCEAnamorphosisActive("AnamorphosisActive");
const CCEDualString kCEAnamorphosisType("AnamorphosisType");
const CCEDualString kCEAnamorphosisRadial("AnamorphosisRadial");
const CCEDualString kCEAnamorphosisHorizontal("AnamorphosisHorizontal");
const CCEDualString kCEAnamorphosisVertical("AnamorphosisVertical");
// These two names stand without the group's prefix. The text is what counts in a comparison, so
// adding "Anamorphosis" to the literal would make a different key even if the constant kept its
// name.
const CCEDualString kCESpherical("Spherical");
const CCEDualString kCECylindrical("Cylindrical");

// Perspective and horizon
const CCEDualString kCEKeystoningHorizonActive("KeystoningHorizonActive");
const CCEDualString kCEKeystoningHorizonAuto("KeystoningHorizonAuto");
// "KeystoningActive" and "KeystoningHorizonActive" are two keys, and changing either literal into
// the other would make the two constants compare equal without any compile error.
const CCEDualString kCEKeystoningActive("KeystoningActive");
const CCEDualString kCEKeystoningMode("KeystoningMode");
const CCEDualString kCEKeystoningAutoMode("KeystoningAutoMode");
const CCEDualString kCEKeystoningPoints("KeystoningPoints");
const CCEDualString kCEKeystoningAutoStatus("KeystoningAutoStatus");
// This text is a complete key and also the beginning of "KeystoningHorizonActive" and
// "KeystoningHorizonAuto". That is harmless for operator==, but a search by prefix would find all
// three.
const CCEDualString kCEKeystoningHorizon("KeystoningHorizon");
const CCEDualString kCEHorizonAutoStatus("HorizonAutoStatus");
const CCEDualString kCEKeystoningOutputMaxSize("KeystoningOutputMaxSize");
const CCEDualString kCEKeystoningKeepCenter("KeystoningKeepCenter");
const CCEDualString kCEKeystoningBlendingIntensity("KeystoningBlendingIntensity");
const CCEDualString kCEKeystoningUpDown("KeystoningUpDown");
const CCEDualString kCEKeystoningLeftRight("KeystoningLeftRight");
const CCEDualString kCEKeystoningScale("KeystoningScale");
const CCEDualString kCEKeystoningHVRatio("KeystoningHVRatio");
const CCEDualString kCEKeystoningOutputCornerPoints("KeystoningOutputCornerPoints");
// Differs from "KeystoningOutputMaxSize" above in its words as well as its prefix, so neither can
// be formed from the other by adding or removing "Keystoning".
const CCEDualString kCEOutputImageMaxSize("OutputImageMaxSize");
const CCEDualString kCEKeystoningKeepOriginalSize("KeystoningKeepOriginalSize");
const CCEDualString kCEParallel("Parallel");
const CCEDualString kCERectangle("Rectangle");
const CCEDualString kCEFourLines("FourLines");
// Has to stay above kCEDefaultKeystoningAutoMode, which copies it. The count of its data block is
// 1 after this line and 2 once the copy is built.
const CCEDualString kCEFull("Full");
const CCEDualString kCEVertical("Vertical");
const CCEDualString kCEHorizontal("Horizontal");
// Uses the copy constructor, so no new text is allocated and a change to the "Full" literal
// carries over by itself. If this line ran before kCEFull was built, it would copy a null pointer
// and read as the empty key for the whole run, since a const handle is never assigned again.
const CCEDualString kCEDefaultKeystoningAutoMode(kCEFull);
const CCEDualString kCENotEnoughVerticalLines("NotEnoughVerticalLines");
const CCEDualString kCENotEnoughHorizontalLines("NotEnoughHorizontalLines");
const CCEDualString kCEOk("Ok");
// The general form is a third text beside the vertical and horizontal ones, and a comparison with
// it does not cover those two. Code that wants to catch all three has to test each.
const CCEDualString kCENotEnoughLines("NotEnoughLines");
const CCEDualString kCEDisabledWithKeystoningAuto("DisabledWithKeystoningAuto");

// Tilt-shift
const CCEDualString kCETiltShiftActive("TiltShiftActive");
const CCEDualString kCETiltShiftGradient1("TiltShiftGradient1");
const CCEDualString kCETiltShiftGradient2("TiltShiftGradient2");
const CCEDualString kCEBlurRadius("BlurRadius");
const CCEDualString kCENoCorrectionPoint("NoCorrectionPoint");
const CCEDualString kCEFullCorrectionPoint("FullCorrectionPoint");
const CCEDualString kCETiltShiftBlurShapeID("TiltShiftBlurShapeID");
// The part after the underscore is in lower case, and the comparison is case-sensitive:
// "Circular_Soft" would be another key.
const CCEDualString kCECircular_soft("Circular_soft");
const CCEDualString kCECircular_medium("Circular_medium");
const CCEDualString kCECircular_sharp("Circular_sharp");
// The literal may begin with a digit, but a C++ identifier may not; the kCE prefix is what makes
// this name and the next two possible.
const CCEDualString kCE6_Blades("6_Blades");
const CCEDualString kCE8_Blades("8_Blades");
const CCEDualString kCE9_Blades("9_Blades");
// Shares the data of kCECircular_medium, so its text is "Circular_medium" and not
// "TiltShiftBlurShapeID", which is the separate constant above. To choose another shape, copy
// another constant that is already built at this point.
const CCEDualString kCEDefaultTiltShiftBlurShapeID(kCECircular_medium);

// Crop
const CCEDualString kCECropAuto("CropAuto");
const CCEDualString kCECropActive("CropActive");
const CCEDualString kCECropRect("CropRect");
const CCEDualString kCECropRatio("CropRatio");
// "CropRect", "CropRectAuto" and "CropAuto" are three keys with separate data; none is looked up
// through another.
const CCEDualString kCECropRectAuto("CropRectAuto");

// Output geometry and colour profile
const CCEDualString kCEOutputRotation("OutputRotation");
const CCEDualString kCEOutputRotationAuto("OutputRotationAuto");
// Placed with the output geometry although its text begins like the edge texturing keys further
// down. The grouping has no effect on the key; only the literal does.
const CCEDualString kCEEdgeTexturingPosition("EdgeTexturingPosition");
const CCEDualString kCERandom("Random");
const CCEDualString kCEOutputICCProfile("OutputICCProfile");
const CCEDualString kCEAsShot("AsShot");

// Artistic vignetting
const CCEDualString kCEArtisticVignettingActive("ArtisticVignettingActive");
// Contains the text "Vignetting" but is unrelated to the plain vignetting keys as far as equality
// goes: "ArtisticVignettingActive" and "VignettingActive" differ from the first letter.
const CCEDualString kCEArtisticVignettingCornerAttenuation("ArtisticVignettingCornerAttenuation");
const CCEDualString kCEArtisticVignettingRoundness("ArtisticVignettingRoundness");
const CCEDualString kCEArtisticVignettingTransition("ArtisticVignettingTransition");
const CCEDualString kCEArtisticVignettingMidFieldAttenuation("ArtisticVignettingMidFieldAttenuation");
const CCEDualString kCEArtisticVignettingCenterPoint("ArtisticVignettingCenterPoint");

// Channel mixer
const CCEDualString kCEChannelMixerActive("ChannelMixerActive");
// The six colours run red, yellow, green, cyan, blue, magenta, the same order as in the hue,
// saturation and luminance group, which makes a missing entry easy to spot.
const CCEDualString kCEChannelMixerRed("ChannelMixerRed");
const CCEDualString kCEChannelMixerYellow("ChannelMixerYellow");
const CCEDualString kCEChannelMixerGreen("ChannelMixerGreen");
const CCEDualString kCEChannelMixerCyan("ChannelMixerCyan");
const CCEDualString kCEChannelMixerBlue("ChannelMixerBlue");
const CCEDualString kCEChannelMixerMagenta("ChannelMixerMagenta");

// Colour and contrast
const CCEDualString kCEColorAccentuationActive("ColorAccentuationActive");
const CCEDualString kCEColorModeSaturation("ColorModeSaturation");
const CCEDualString kCEVibrancyIntensity("VibrancyIntensity");
const CCEDualString kCEColorFilterActive("ColorFilterActive");
const CCEDualString kCEColorModeFilter("ColorModeFilter");
const CCEDualString kCEColorModeFilterIntensity("ColorModeFilterIntensity");
const CCEDualString kCEColorRenderingActive("ColorRenderingActive");
const CCEDualString kCEColorRenderingType("ColorRenderingType");
const CCEDualString kCEColorRenderingIntensity("ColorRenderingIntensity");
const CCEDualString kCEColorRenderingIntent("ColorRenderingIntent");
const CCEDualString kCEColorIntentAutoActive("ColorIntentAutoActive");
const CCEDualString kCEColorModeActive("ColorModeActive");
const CCEDualString kCEContrastControlGroupActive("ContrastControlGroupActive");
const CCEDualString kCEColorModeContrast("ColorModeContrast");
// The same literal is used again in the lighting group for kCELightingV2LocalContrastAmount2. Each
// constant has its own data block, so a change of spelling must be made in both places or the two
// stop being equal.
const CCEDualString kCELightingV2LocalContrastAmount("LightingV2LocalContrastAmount");
const CCEDualString kCEMicroContrastAuto("MicroContrastAuto");

// Hue, saturation, luminance
const CCEDualString kCEHSLActive("HSLActive");
// The names form a grid: master and six colours, each with hue, saturation and luminance, so 7
// times 3 gives 21 constants after "HSLActive". Each is written out because nothing builds them
// from parts at run time.
const CCEDualString kCEHSLMasterHue("HSLMasterHue");
const CCEDualString kCEHSLMasterSaturation("HSLMasterSaturation");
const CCEDualString kCEHSLMasterLuminance("HSLMasterLuminance");
const CCEDualString kCEHSLRedHue("HSLRedHue");
const CCEDualString kCEHSLRedSaturation("HSLRedSaturation");
const CCEDualString kCEHSLRedLuminance("HSLRedLuminance");
const CCEDualString kCEHSLYellowHue("HSLYellowHue");
const CCEDualString kCEHSLYellowSaturation("HSLYellowSaturation");
const CCEDualString kCEHSLYellowLuminance("HSLYellowLuminance");
const CCEDualString kCEHSLGreenHue("HSLGreenHue");
const CCEDualString kCEHSLGreenSaturation("HSLGreenSaturation");
const CCEDualString kCEHSLGreenLuminance("HSLGreenLuminance");
const CCEDualString kCEHSLCyanHue("HSLCyanHue");
const CCEDualString kCEHSLCyanSaturation("HSLCyanSaturation");
const CCEDualString kCEHSLCyanLuminance("HSLCyanLuminance");
const CCEDualString kCEHSLBlueHue("HSLBlueHue");
const CCEDualString kCEHSLBlueSaturation("HSLBlueSaturation");
const CCEDualString kCEHSLBlueLuminance("HSLBlueLuminance");
const CCEDualString kCEHSLMagentaHue("HSLMagentaHue");
const CCEDualString kCEHSLMagentaSaturation("HSLMagentaSaturation");
const CCEDualString kCEHSLMagentaLuminance("HSLMagentaLuminance");

// Grain and film renderings
const CCEDualString kCEGrainActive("GrainActive");
const CCEDualString kCEGrainType("GrainType");
const CCEDualString kCEGrainIntensity("GrainIntensity");
const CCEDualString kCEGrainFilmFormat("GrainFilmFormat");
const CCEDualString kCEGrainSize("GrainSize");
// A bare word with no group prefix, so any other use of "Original" as a key would compare equal to
// this constant.
const CCEDualString kCEOriginal("Original");
const CCEDualString kCECurrentColorRendering("CurrentColorRendering");
const CCEDualString kCEAstia("Astia");
const CCEDualString kCEProvia("Provia");
const CCEDualString kCEVelvia("Velvia");
const CCEDualString kCEEkta100VS("Ekta100VS");
const CCEDualString kCEKod64("Kod64");

// Noise
const CCEDualString kCENoiseActive("NoiseActive");
const CCEDualString kCENoiseCrossTalkAuto("NoiseCrossTalkAuto");
const CCEDualString kCENoiseRemovalMethod("NoiseRemovalMethod");
const CCEDualString kCENoiseLuminance("NoiseLuminance");
const CCEDualString kCENoiseChrominance("NoiseChrominance");
// The "Auto" keys below do not follow the order of their plain partners, and
// "NoiseLuminanceContrastAuto" has no plain partner in this group. Do not assume that removing the
// ending always gives an existing constant.
const CCEDualString kCENoiseChrominanceAuto("NoiseChrominanceAuto");
const CCEDualString kCENoiseLuminanceAuto("NoiseLuminanceAuto");
const CCEDualString kCENoiseLuminanceContrastAuto("NoiseLuminanceContrastAuto");
const CCEDualString kCENoiseDeadPixelAuto("NoiseDeadPixelAuto");
// This name and the next are in lower case, in the literal and in the identifier. Since case
// counts, "Standard" would not match.
const CCEDualString kCEstandard("standard");
const CCEDualString kCEultra("ultra");

// Toning
const CCEDualString kCEToningActive("ToningActive");
const CCEDualString kCEToningMode("ToningMode");
const CCEDualString kCEsplit("split");
// The plain, highlight and lowlight forms are three keys. The longer texts contain this one in
// full, so match them with operator== and not with a substring search.
const CCEDualString kCEToningDisableDesaturation("ToningDisableDesaturation");
const CCEDualString kCEHighlightToningDisableDesaturation("HighlightToningDisableDesaturation");
const CCEDualString kCELowlightToningDisableDesaturation("LowlightToningDisableDesaturation");
const CCEDualString kCEHighlightToningStyle("HighlightToningStyle");
const CCEDualString kCEHighlightToningIntensity("HighlightToningIntensity");
const CCEDualString kCELowlightToningStyle("LowlightToningStyle");
const CCEDualString kCELowlightToningIntensity("LowlightToningIntensity");
const CCEDualString kCEHighlighsLowlightsSeparation("HighlighsLowlightsSeparation");
const CCEDualString kCEFramingApplyToning("FramingApplyToning");
const CCEDualString kCETexturingApplyToning("TexturingApplyToning");
const CCEDualString kCEEdgeTexturingApplyToning("EdgeTexturingApplyToning");

// Texturing and framing
const CCEDualString kCETexturingActive("TexturingActive");
const CCEDualString kCETexturingOpacity("TexturingOpacity");
const CCEDualString kCETextureID("TextureID");
const CCEDualString kCETexturingSeed("TexturingSeed");
// The edge keys mirror the texturing keys with "Edge" in front: active, opacity, ID and seed. The
// ID pair is "TextureID" and "EdgeTextureID", without the "ing", so the prefix pattern of the
// others does not give the right text there.
const CCEDualString kCEEdgeTexturingActive("EdgeTexturingActive");
const CCEDualString kCEEdgeTexturingOpacity("EdgeTexturingOpacity");
const CCEDualString kCEEdgeTextureID("EdgeTextureID");
const CCEDualString kCEEdgeTexturingSeed("EdgeTexturingSeed");
const CCEDualString kCEFramingActive("FramingActive");
const CCEDualString kCEFrameID("FrameID");
const CCEDualString kCEFramingOutside("FramingOutside");
const CCEDualString kCEFramingSeed("FramingSeed");
const CCEDualString kCEFramingScaleFactor("FramingScaleFactor");

// Vignetted blur
const CCEDualString kCEVignettedBlurActive("VignettedBlurActive");
const CCEDualString kCEVignettedBlurMode("VignettedBlurMode");
// "Vignette" is a bare name of its own, not a short form of "VignettedBlurMode" or of the
// vignetting keys.
const CCEDualString kCEVignette("Vignette");
const CCEDualString kCESoftFocus("SoftFocus");
const CCEDualString kCEVignettedBlurRadius("VignettedBlurRadius");
const CCEDualString kCEVignettedBlurVignetteSize("VignettedBlurVignetteSize");
const CCEDualString kCEVignettedBlurTransition("VignettedBlurTransition");
const CCEDualString kCEVignettedBlurRoundness("VignettedBlurRoundness");
const CCEDualString kCEVignettedBlurBlendFactor("VignettedBlurBlendFactor");
const CCEDualString kCEVignettedBlurCenterPoint("VignettedBlurCenterPoint");

// Contrast enhancement
const CCEDualString kCEContrastEnhancementActive("ContrastEnhancementActive");
// Four intensity keys follow, one global and three for tonal ranges, with the range word in the
// middle of the text.
const CCEDualString kCEContrastEnhancementGlobalIntensity("ContrastEnhancementGlobalIntensity");
const CCEDualString kCEContrastEnhancementHighlightIntensity("ContrastEnhancementHighlightIntensity");
const CCEDualString kCEContrastEnhancementMidlightIntensity("ContrastEnhancementMidlightIntensity");
const CCEDualString kCEContrastEnhancementLowlightIntensity("ContrastEnhancementLowlightIntensity");

// Black and white, tone curve
const CCEDualString kCEBlackAndWhiteActive("BlackAndWhiteActive");
const CCEDualString kCEToneCurveActive("ToneCurveActive");
// One key per curve: master, red, green and blue. The text uses the plural "Points"; the singular
// would be a different key.
const CCEDualString kCEToneCurveMasterPoints("ToneCurveMasterPoints");
const CCEDualString kCEToneCurveRedPoints("ToneCurveRedPoints");
const CCEDualString kCEToneCurveGreenPoints("ToneCurveGreenPoints");
const CCEDualString kCEToneCurveBluePoints("ToneCurveBluePoints");

// Presets
const CCEDualString kCEIntensity("Intensity");
const CCEDualString kCEPresetType("PresetType");
// The word default is reserved in C++, so only the prefix makes it usable as an identifier. The
// literal itself is in lower case and has to match exactly.
const CCEDualString kCEdefault("default");
const CCEDualString kCEautoCorrection("autoCorrection");
const CCEDualString kCEnoCorrection("noCorrection");
const CCEDualString kCEColorPreset("ColorPreset");
const CCEDualString kCEBWPreset("BWPreset");

// Histogram
const CCEDualString kCEHistogramActive("HistogramActive");
const CCEDualString kCEHistogramData("HistogramData");
const CCEDualString kCEPeak("Peak");
// The bare colour names are separate from longer texts such as "ChannelMixerRed" or
// "ToneCurveRedPoints"; only the whole text "Red" equals this constant.
const CCEDualString kCERed("Red");
const CCEDualString kCEGreen("Green");
const CCEDualString kCEBlue("Blue");

// Output size
const CCEDualString kCEOutputSize("OutputSize");
const CCEDualString kCEOutputWidth("OutputWidth");
const CCEDualString kCEOutputHeight("OutputHeight");
const CCEDualString kCEOutputSizeUnit("OutputSizeUnit");
// Size and resolution each have their own unit key, so "OutputSizeUnit" and "OutputResolutionUnit"
// must not be swapped.
const CCEDualString kCEOutputResolution("OutputResolution");
const CCEDualString kCEOutputResolutionUnit("OutputResolutionUnit");
const CCEDualString kCEOutputInterpolation("OutputInterpolation");

// Other rendering switches
const CCEDualString kCEHLRActive("HLRActive");
const CCEDualString kCEEISActive("EISActive");
const CCEDualString kCETNRActive("TNRActive");
const CCEDualString kCEBlurActive("BlurActive");
const CCEDualString kCEBlurDetails("BlurDetails");
const CCEDualString kCEBlurIntensity("BlurIntensity");
const CCEDualString kCEBlurSmoothTransitions("BlurSmoothTransitions");
const CCEDualString kCEHazeRemovalActive("HazeRemovalActive");
const CCEDualString kCEDehazingValue("DehazingValue");

// Lighting
const CCEDualString kCELightingActive("LightingActive");
const CCEDualString kCESelectiveTonalControlActive("SelectiveTonalControlActive");
// Copied further down by kCENoiseDefaultsLightingMode, so it must stay above that line. The same
// goes for kCEV3Custom and its copy.
const CCEDualString kCELightingMode("LightingMode");
const CCEDualString kCELightingAutoMode("LightingAutoMode");
const CCEDualString kCELightingV1AutoMode("LightingV1AutoMode");
const CCEDualString kCELightingIntensity("LightingIntensity");
const CCEDualString kCELightingIntensityAuto("LightingIntensityAuto");
const CCEDualString kCELightingWhitePoint("LightingWhitePoint");
const CCEDualString kCELightingBlackPoint("LightingBlackPoint");
const CCEDualString kCELightingBWPointAuto("LightingBWPointAuto");
const CCEDualString kCELightingGamma("LightingGamma");
const CCEDualString kCELightingGammaAuto("LightingGammaAuto");
const CCEDualString kCELightingRadius("LightingRadius");
const CCEDualString kCELightingRadiusAuto("LightingRadiusAuto");
const CCEDualString kCELightingShadowPreservation("LightingShadowPreservation");
const CCEDualString kCELightingContrastGlobal("LightingContrastGlobal");
const CCEDualString kCELightingContrastGlobalAuto("LightingContrastGlobalAuto");
const CCEDualString kCELightingContrastLocal("LightingContrastLocal");
const CCEDualString kCELightingContrastLocalAuto("LightingContrastLocalAuto");
const CCEDualString kCELightingV2BrightnessAmount("LightingV2BrightnessAmount");
// The identifier ends in 2 but the text does not. Its data is separate from that of
// kCELightingV2LocalContrastAmount, so the pointer test in operator== fails, the texts are then
// compared, and the result is still equal.
const CCEDualString kCELightingV2LocalContrastAmount2("LightingV2LocalContrastAmount");
const CCEDualString kCELightingV2LoLightsGain("LightingV2LoLightsGain");
const CCEDualString kCELightingV2HiLightsGain("LightingV2HiLightsGain");
const CCEDualString kCELightingV2BlackPoint("LightingV2BlackPoint");
// The version is part of the text, so "LightingV3BlackPoint", "LightingV2BlackPoint" and
// "LightingBlackPoint" are three keys.
const CCEDualString kCELightingV3Intensity("LightingV3Intensity");
const CCEDualString kCELightingV3BlackPoint("LightingV3BlackPoint");
const CCEDualString kCELightingV3Shadows("LightingV3Shadows");
const CCEDualString kCELightingV3MidTones("LightingV3MidTones");
const CCEDualString kCELightingV3Highlights("LightingV3Highlights");
const CCEDualString kCELightingV3WhitePoint("LightingV3WhitePoint");
const CCEDualString kCELightingV3SmoothClippingActive("LightingV3SmoothClippingActive");
const CCEDualString kCELightingV3UseBlackWhitePointsTuning("LightingV3UseBlackWhitePointsTuning");
const CCEDualString kCELightingV3EnableNoiseLimitation("LightingV3EnableNoiseLimitation");
const CCEDualString kCELegacy("Legacy");
const CCEDualString kCEManual("Manual");
const CCEDualString kCEMedium("Medium");
const CCEDualString kCESlight("Slight");
const CCEDualString kCEStrong("Strong");
// The V3 names are not the bare names with a number added throughout: "Medium", "Slight" and
// "Strong" have a V3 form, while "V3Custom" has no bare "Custom" in this group.
const CCEDualString kCEV3Custom("V3Custom");
const CCEDualString kCEV3Medium("V3Medium");
const CCEDualString kCEV3Slight("V3Slight");
const CCEDualString kCEV3Strong("V3Strong");

// Exposure
const CCEDualString kCEExposureActive("ExposureActive");
const CCEDualString kCEExposureBias("ExposureBias");
// A copy, not a new text: it equals kCELightingMode at the pointer test, and a lookup by either
// finds the same entry. It stands after the lighting group because its source must already be
// built.
const CCEDualString kCENoiseDefaultsLightingMode(kCELightingMode);
const CCEDualString kCENoiseDefaultsV3Custom(kCEV3Custom);

// Engine options
const CCEDualString kCECoordinateConverter("CoordinateConverter");
const CCEDualString kCEEngineUseCPU("EngineUseCPU");
const CCEDualString kCEUseLocalCorrections("UseLocalCorrections");
const CCEDualString kCEImprovedCrossTalk("ImprovedCrossTalk");
// Built last, so it is the first of these constants to be destroyed. Code that runs during static
// destruction must not count on the names still being there.
const CCEDualString kCELensSoftnessV2("LensSoftnessV2");
