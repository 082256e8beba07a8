/*
 * Gives the program one shared object for each correction engine name, so that callers use a
 * checked identifier in place of a repeated string literal. The declarations are extern: including
 * this header builds nothing and allocates nothing. A caller reads toStdString() where bytes are
 * needed and toQString() where Qt text is needed, and both return references into the constant's
 * own data. Static initialisers in other units should not read these constants, because the order
 * of initialisation between units is not fixed.
 */
#pragma once

// The correction engine's parameter keys, value names and compound sub-keys:
// one process-wide constant each, built by one static initialiser in this
// order before main() and only read afterwards (from any thread).

#include "CEDualString.h"

// Markers and general
extern const CCEDualString kCEAuto;
// A misspelt constant fails to compile, while a misspelt literal only fails to match. Comparing a
// constant with a literal also works, but it converts the literal to a temporary key first and so
// allocates a data block for each comparison.
extern const CCEDualString kCEDCVCustomActive;
extern const CCEDualString kCEActiveCorrectionID;
extern const CCEDualString kCEAutoCropCalculations;
// Taking one of these by value costs an atomic increment and later a decrement; the text is not
// copied.
extern const CCEDualString kCEKeystoningChangedByTool;
extern const CCEDualString kCEKeystoningChangedBySlider;
extern const CCEDualString kCEHorizonChangedByTool;
extern const CCEDualString kCEHorizonChangedBySlider;
extern const CCEDualString kCEHorizonAutoIsPressed;

// Distortion
extern const CCEDualString kCEDistortionActive;
// The type is registered with Qt's meta-type system, so a key can be stored in a QVariant. It is
// then held as a CCEDualString and not as a QString; pass toQString() if the receiver expects
// plain text.
extern const CCEDualString kCEDistortionType;
extern const CCEDualString kCEDistortionFocus;
extern const CCEDualString kCEDistortionIntensity;
extern const CCEDualString kCEDistortionKeepRatio;
extern const CCEDualString kCEDistortionFocal;
extern const CCEDualString kCEDistortionAnamorphosisKeepEntireImage;
// Nothing in the type marks this as a bare name and not a prefixed key, so a function taking a
// CCEDualString accepts both.
extern const CCEDualString kCEBarrel;
extern const CCEDualString kCEPincushion;
extern const CCEDualString kCEFisheye;

// Vignetting
extern const CCEDualString kCEVignettingActive;
extern const CCEDualString kCEVignettingType;
extern const CCEDualString kCEVignettingIntensity;
// A key of its own beside kCEVignettingIntensity. Code that handles one of them has to name the
// other explicitly if it needs both.
extern const CCEDualString kCEVignettingIntensityAuto;
extern const CCEDualString kCEVignettingClipping;
extern const CCEDualString kCEVignettingClippingAuto;
extern const CCEDualString kCEVignettingMidFieldIntensity;

// Chromatic aberration
extern const CCEDualString kCEChromaticAberrationActive;
extern const CCEDualString kCEChromaticAberrationIntensity;
extern const CCEDualString kCEChromaticAberrationIntensityAuto;
// The identifier follows the text exactly after kCE, here and for nearly all constants. The
// exceptions are the four shared copies and kCELightingV2LocalContrastAmount2.
extern const CCEDualString kCEChromaticAberrationPurpleActive;
extern const CCEDualString kCEChromaticAberrationSize;
extern const CCEDualString kCEChromaticAberrationSizeAuto;
extern const CCEDualString kCEChromaticAberrationLateralActive;

// Anamorphosis
extern const CCEDualString kCEAnamorphosisActive;
extern const CCEDualString kCEAnamorphosisType;
extern const CCEDualString kCEAnamorphosisRadial;
extern const CCEDualString kCEAnamorphosisHorizontal;
extern const CCEDualString kCEAnamorphosisVertical;
// Compares by whole text, so it matches "Spherical" and not a longer text that contains it.
extern const CCEDualString kCESpherical;
extern const CCEDualString kCECylindrical;

// Perspective and horizon
extern const CCEDualString kCEKeystoningHorizonActive;
extern const CCEDualString kCEKeystoningHorizonAuto;
extern const CCEDualString kCEKeystoningActive;
// "KeystoningMode" and "KeystoningAutoMode" are different keys; kCEDefaultKeystoningAutoMode below
// holds neither of these texts.
extern const CCEDualString kCEKeystoningMode;
extern const CCEDualString kCEKeystoningAutoMode;
extern const CCEDualString kCEKeystoningPoints;
extern const CCEDualString kCEKeystoningAutoStatus;
extern const CCEDualString kCEKeystoningHorizon;
extern const CCEDualString kCEHorizonAutoStatus;
extern const CCEDualString kCEKeystoningOutputMaxSize;
extern const CCEDualString kCEKeystoningKeepCenter;
extern const CCEDualString kCEKeystoningBlendingIntensity;
extern const CCEDualString kCEKeystoningUpDown;
extern const CCEDualString kCEKeystoningLeftRight;
extern const CCEDualString kCEKeystoningScale;
extern const CCEDualString kCEKeystoningHVRatio;
extern const CCEDualString kCEKeystoningOutputCornerPoints;
extern const CCEDualString kCEOutputImageMaxSize;
extern const CCEDualString kCEKeystoningKeepOriginalSize;
extern const CCEDualString kCEParallel;
extern const CCEDualString kCERectangle;
extern const CCEDualString kCEFourLines;
extern const CCEDualString kCEFull;
extern const CCEDualString kCEVertical;
extern const CCEDualString kCEHorizontal;
// An object with its own address, so compare it by value and not by address. It equals kCEFull
// without a text comparison, because both point to the same data. In a chain of tests, a branch
// for one after a branch for the other is never reached.
extern const CCEDualString kCEDefaultKeystoningAutoMode; // the same key as "Full"
extern const CCEDualString kCENotEnoughVerticalLines;
extern const CCEDualString kCENotEnoughHorizontalLines;
extern const CCEDualString kCEOk;
// Not equal to the vertical or horizontal variants above; test for each of the three where all
// matter.
extern const CCEDualString kCENotEnoughLines;
extern const CCEDualString kCEDisabledWithKeystoningAuto;

// Tilt-shift
extern const CCEDualString kCETiltShiftActive;
extern const CCEDualString kCETiltShiftGradient1;
extern const CCEDualString kCETiltShiftGradient2;
extern const CCEDualString kCEBlurRadius;
extern const CCEDualString kCENoCorrectionPoint;
extern const CCEDualString kCEFullCorrectionPoint;
extern const CCEDualString kCETiltShiftBlurShapeID;
// The underscore and lower-case ending of the identifier repeat the text, in which case counts.
extern const CCEDualString kCECircular_soft;
extern const CCEDualString kCECircular_medium;
extern const CCEDualString kCECircular_sharp;
extern const CCEDualString kCE6_Blades;
extern const CCEDualString kCE8_Blades;
extern const CCEDualString kCE9_Blades;
// Holds the name of a shape, whereas kCETiltShiftBlurShapeID holds the text
// "TiltShiftBlurShapeID". The two identifiers look alike but never compare equal.
extern const CCEDualString kCEDefaultTiltShiftBlurShapeID; // the same key as "Circular_medium"

// Crop
extern const CCEDualString kCECropAuto;
extern const CCEDualString kCECropActive;
extern const CCEDualString kCECropRect;
extern const CCEDualString kCECropRatio;
// Distinct from both kCECropAuto and kCECropRect, although its name joins parts of the two.
extern const CCEDualString kCECropRectAuto;

// Output geometry and colour profile
extern const CCEDualString kCEOutputRotation;
extern const CCEDualString kCEOutputRotationAuto;
extern const CCEDualString kCEEdgeTexturingPosition;
// A bare word that belongs to no prefix, so its meaning depends on the key it is used with.
extern const CCEDualString kCERandom;
extern const CCEDualString kCEOutputICCProfile;
extern const CCEDualString kCEAsShot;

// Artistic vignetting
extern const CCEDualString kCEArtisticVignettingActive;
// The "Artistic" keys and the plain vignetting keys never match each other, so code for one group
// does not pick up the other by accident.
extern const CCEDualString kCEArtisticVignettingCornerAttenuation;
extern const CCEDualString kCEArtisticVignettingRoundness;
extern const CCEDualString kCEArtisticVignettingTransition;
extern const CCEDualString kCEArtisticVignettingMidFieldAttenuation;
extern const CCEDualString kCEArtisticVignettingCenterPoint;

// Channel mixer
extern const CCEDualString kCEChannelMixerActive;
extern const CCEDualString kCEChannelMixerRed;
// No array or enumeration ties the six colours together; code that goes through them all must list
// the constants itself.
extern const CCEDualString kCEChannelMixerYellow;
extern const CCEDualString kCEChannelMixerGreen;
extern const CCEDualString kCEChannelMixerCyan;
extern const CCEDualString kCEChannelMixerBlue;
extern const CCEDualString kCEChannelMixerMagenta;

// Colour and contrast
extern const CCEDualString kCEColorAccentuationActive;
extern const CCEDualString kCEColorModeSaturation;
extern const CCEDualString kCEVibrancyIntensity;
extern const CCEDualString kCEColorFilterActive;
extern const CCEDualString kCEColorModeFilter;
extern const CCEDualString kCEColorModeFilterIntensity;
extern const CCEDualString kCEColorRenderingActive;
extern const CCEDualString kCEColorRenderingType;
extern const CCEDualString kCEColorRenderingIntensity;
extern const CCEDualString kCEColorRenderingIntent;
extern const CCEDualString kCEColorIntentAutoActive;
extern const CCEDualString kCEColorModeActive;
extern const CCEDualString kCEContrastControlGroupActive;
extern const CCEDualString kCEColorModeContrast;
// Equal in value to kCELightingV2LocalContrastAmount2 in the lighting group. A container that
// holds unique keys by text has room for only one of them.
extern const CCEDualString kCELightingV2LocalContrastAmount;
extern const CCEDualString kCEMicroContrastAuto;

// Hue, saturation, luminance
extern const CCEDualString kCEHSLActive;
// Each name is built as HSL, then the range, then the component, for example "HSL" + "Red" + "Hue"
// gives "HSLRedHue". A key assembled this way at run time equals the constant, though it has data
// of its own.
extern const CCEDualString kCEHSLMasterHue;
extern const CCEDualString kCEHSLMasterSaturation;
extern const CCEDualString kCEHSLMasterLuminance;
extern const CCEDualString kCEHSLRedHue;
extern const CCEDualString kCEHSLRedSaturation;
extern const CCEDualString kCEHSLRedLuminance;
extern const CCEDualString kCEHSLYellowHue;
extern const CCEDualString kCEHSLYellowSaturation;
extern const CCEDualString kCEHSLYellowLuminance;
extern const CCEDualString kCEHSLGreenHue;
extern const CCEDualString kCEHSLGreenSaturation;
extern const CCEDualString kCEHSLGreenLuminance;
extern const CCEDualString kCEHSLCyanHue;
extern const CCEDualString kCEHSLCyanSaturation;
extern const CCEDualString kCEHSLCyanLuminance;
extern const CCEDualString kCEHSLBlueHue;
extern const CCEDualString kCEHSLBlueSaturation;
extern const CCEDualString kCEHSLBlueLuminance;
extern const CCEDualString kCEHSLMagentaHue;
extern const CCEDualString kCEHSLMagentaSaturation;
extern const CCEDualString kCEHSLMagentaLuminance;

// Grain and film renderings
extern const CCEDualString kCEGrainActive;
extern const CCEDualString kCEGrainType;
extern const CCEDualString kCEGrainIntensity;
extern const CCEDualString kCEGrainFilmFormat;
extern const CCEDualString kCEGrainSize;
// Unprefixed like the film names that follow, so it is kept apart from the "Grain..." keys only by
// its text.
extern const CCEDualString kCEOriginal;
extern const CCEDualString kCECurrentColorRendering;
extern const CCEDualString kCEAstia;
extern const CCEDualString kCEProvia;
extern const CCEDualString kCEVelvia;
extern const CCEDualString kCEEkta100VS;
extern const CCEDualString kCEKod64;

// Noise
extern const CCEDualString kCENoiseActive;
extern const CCEDualString kCENoiseCrossTalkAuto;
extern const CCEDualString kCENoiseRemovalMethod;
extern const CCEDualString kCENoiseLuminance;
extern const CCEDualString kCENoiseChrominance;
extern const CCEDualString kCENoiseChrominanceAuto;
extern const CCEDualString kCENoiseLuminanceAuto;
extern const CCEDualString kCENoiseLuminanceContrastAuto;
extern const CCEDualString kCENoiseDeadPixelAuto;
// Lower case in both identifier and text, unlike the keys above; a text read from elsewhere must
// have the same case to match.
extern const CCEDualString kCEstandard;
extern const CCEDualString kCEultra;

// Toning
extern const CCEDualString kCEToningActive;
extern const CCEDualString kCEToningMode;
extern const CCEDualString kCEsplit;
extern const CCEDualString kCEToningDisableDesaturation;
// The highlight and lowlight keys come in matching sets of disable, style and intensity, so a
// change to one set usually needs the same change in the other.
extern const CCEDualString kCEHighlightToningDisableDesaturation;
extern const CCEDualString kCELowlightToningDisableDesaturation;
extern const CCEDualString kCEHighlightToningStyle;
extern const CCEDualString kCEHighlightToningIntensity;
extern const CCEDualString kCELowlightToningStyle;
extern const CCEDualString kCELowlightToningIntensity;
extern const CCEDualString kCEHighlighsLowlightsSeparation;
extern const CCEDualString kCEFramingApplyToning;
extern const CCEDualString kCETexturingApplyToning;
extern const CCEDualString kCEEdgeTexturingApplyToning;

// Texturing and framing
extern const CCEDualString kCETexturingActive;
extern const CCEDualString kCETexturingOpacity;
extern const CCEDualString kCETextureID;
extern const CCEDualString kCETexturingSeed;
extern const CCEDualString kCEEdgeTexturingActive;
extern const CCEDualString kCEEdgeTexturingOpacity;
// Note the spelling "EdgeTextureID" beside "EdgeTexturingSeed": the ID keys use "Texture" and the
// others "Texturing".
extern const CCEDualString kCEEdgeTextureID;
extern const CCEDualString kCEEdgeTexturingSeed;
extern const CCEDualString kCEFramingActive;
extern const CCEDualString kCEFrameID;
extern const CCEDualString kCEFramingOutside;
extern const CCEDualString kCEFramingSeed;
extern const CCEDualString kCEFramingScaleFactor;

// Vignetted blur
extern const CCEDualString kCEVignettedBlurActive;
extern const CCEDualString kCEVignettedBlurMode;
// Not interchangeable with kCEVignettedBlurMode: one text is "Vignette", the other
// "VignettedBlurMode".
extern const CCEDualString kCEVignette;
extern const CCEDualString kCESoftFocus;
extern const CCEDualString kCEVignettedBlurRadius;
extern const CCEDualString kCEVignettedBlurVignetteSize;
extern const CCEDualString kCEVignettedBlurTransition;
extern const CCEDualString kCEVignettedBlurRoundness;
extern const CCEDualString kCEVignettedBlurBlendFactor;
extern const CCEDualString kCEVignettedBlurCenterPoint;

// Contrast enhancement
extern const CCEDualString kCEContrastEnhancementActive;
extern const CCEDualString kCEContrastEnhancementGlobalIntensity;
extern const CCEDualString kCEContrastEnhancementHighlightIntensity;
extern const CCEDualString kCEContrastEnhancementMidlightIntensity;
extern const CCEDualString kCEContrastEnhancementLowlightIntensity;

// Black and white, tone curve
extern const CCEDualString kCEBlackAndWhiteActive;
extern const CCEDualString kCEToneCurveActive;
// The four curves have separate keys, and the master curve is not implied by the three colours.
extern const CCEDualString kCEToneCurveMasterPoints;
extern const CCEDualString kCEToneCurveRedPoints;
extern const CCEDualString kCEToneCurveGreenPoints;
extern const CCEDualString kCEToneCurveBluePoints;

// Presets
extern const CCEDualString kCEIntensity;
extern const CCEDualString kCEPresetType;
// The text is the word "default"; it is an ordinary non-empty key and does not equal a
// default-constructed CCEDualString, which is empty.
extern const CCEDualString kCEdefault;
extern const CCEDualString kCEautoCorrection;
extern const CCEDualString kCEnoCorrection;
extern const CCEDualString kCEColorPreset;
extern const CCEDualString kCEBWPreset;

// Histogram
extern const CCEDualString kCEHistogramActive;
extern const CCEDualString kCEHistogramData;
extern const CCEDualString kCEPeak;
// General colour names, equal to any key made from the same bare word, whichever group that key
// was meant for.
extern const CCEDualString kCERed;
extern const CCEDualString kCEGreen;
extern const CCEDualString kCEBlue;

// Output size
extern const CCEDualString kCEOutputSize;
extern const CCEDualString kCEOutputWidth;
extern const CCEDualString kCEOutputHeight;
// This unit goes with the size and kCEOutputResolutionUnit with the resolution; they are separate
// keys.
extern const CCEDualString kCEOutputSizeUnit;
extern const CCEDualString kCEOutputResolution;
extern const CCEDualString kCEOutputResolutionUnit;
extern const CCEDualString kCEOutputInterpolation;

// Other rendering switches
extern const CCEDualString kCEHLRActive;
extern const CCEDualString kCEEISActive;
extern const CCEDualString kCETNRActive;
extern const CCEDualString kCEBlurActive;
extern const CCEDualString kCEBlurDetails;
extern const CCEDualString kCEBlurIntensity;
extern const CCEDualString kCEBlurSmoothTransitions;
extern const CCEDualString kCEHazeRemovalActive;
extern const CCEDualString kCEDehazingValue;

// Lighting
extern const CCEDualString kCELightingActive;
extern const CCEDualString kCESelectiveTonalControlActive;
extern const CCEDualString kCELightingMode;
extern const CCEDualString kCELightingAutoMode;
extern const CCEDualString kCELightingV1AutoMode;
extern const CCEDualString kCELightingIntensity;
extern const CCEDualString kCELightingIntensityAuto;
extern const CCEDualString kCELightingWhitePoint;
extern const CCEDualString kCELightingBlackPoint;
extern const CCEDualString kCELightingBWPointAuto;
extern const CCEDualString kCELightingGamma;
extern const CCEDualString kCELightingGammaAuto;
extern const CCEDualString kCELightingRadius;
extern const CCEDualString kCELightingRadiusAuto;
extern const CCEDualString kCELightingShadowPreservation;
extern const CCEDualString kCELightingContrastGlobal;
extern const CCEDualString kCELightingContrastGlobalAuto;
extern const CCEDualString kCELightingContrastLocal;
extern const CCEDualString kCELightingContrastLocalAuto;
extern const CCEDualString kCELightingV2BrightnessAmount;
// Shares no data with the first constant but equals it, because operator== falls back to comparing
// texts when the pointers differ. Code must not use the two to tell one setting from another.
extern const CCEDualString kCELightingV2LocalContrastAmount2; // a second, separate "LightingV2LocalContrastAmount"
extern const CCEDualString kCELightingV2LoLightsGain;
extern const CCEDualString kCELightingV2HiLightsGain;
extern const CCEDualString kCELightingV2BlackPoint;
// Versioned names are unrelated to each other in code: no constant leads from a V1 or V2 key to
// its V3 counterpart.
extern const CCEDualString kCELightingV3Intensity;
extern const CCEDualString kCELightingV3BlackPoint;
extern const CCEDualString kCELightingV3Shadows;
extern const CCEDualString kCELightingV3MidTones;
extern const CCEDualString kCELightingV3Highlights;
extern const CCEDualString kCELightingV3WhitePoint;
extern const CCEDualString kCELightingV3SmoothClippingActive;
extern const CCEDualString kCELightingV3UseBlackWhitePointsTuning;
extern const CCEDualString kCELightingV3EnableNoiseLimitation;
extern const CCEDualString kCELegacy;
extern const CCEDualString kCEManual;
extern const CCEDualString kCEMedium;
extern const CCEDualString kCESlight;
extern const CCEDualString kCEStrong;
// Compare with the exact constant: kCEV3Medium and kCEMedium, for example, are different values.
extern const CCEDualString kCEV3Custom;
extern const CCEDualString kCEV3Medium;
extern const CCEDualString kCEV3Slight;
extern const CCEDualString kCEV3Strong;

// Exposure
extern const CCEDualString kCEExposureActive;
extern const CCEDualString kCEExposureBias;
// Because this equals kCELightingMode, writing under one name in a map keyed by text replaces what
// was stored under the other. Use a separate map if both values must be kept.
extern const CCEDualString kCENoiseDefaultsLightingMode; // the same key as "LightingMode"
extern const CCEDualString kCENoiseDefaultsV3Custom; // the same key as "V3Custom"

// Engine options
extern const CCEDualString kCECoordinateConverter;
extern const CCEDualString kCEEngineUseCPU;
extern const CCEDualString kCEUseLocalCorrections;
extern const CCEDualString kCEImprovedCrossTalk;
// A new constant needs an extern line here and a definition in the source file. A declaration
// alone compiles and then fails to link at the first use; a definition alone stays private to its
// unit.
extern const CCEDualString kCELensSoftnessV2;
