/*
 * Gives each blend routine a fixed number in the kBlend suite and a type that carries its
 * signature, so that callers name a cell rather than the function itself. The aliases in blnd bear
 * the names of the global routines they stand for, and the leading :: marks which of the two is
 * meant. Indices run from 0 to 123 with no gap or repeat. Callers built against these numbers keep
 * using them, so inserting a routine in the middle or reordering the list would lead them to a
 * different routine. InstallBlendRoutines is declared here as the step that fills the cells.
 */
#pragma once
// The blend suite ('blnd', version 1, 124 slots): the cells through which
// the engine and plug-ins call the blend routines. Call a routine as
//   blnd::MaskedNormal::Call(src, dst, mask, rows, cols, srcRB, dstRB, maskRB);
#include <type_traits>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRoutines.h"
#include "pixels/RoutineTable.h"

namespace blnd {

// Default serves only for its type: decltype gives the pointer type, and remove_pointer_t turns it
// into the plain function type handed to RoutineSlot. The address itself is not passed on, so
// naming a routine here does not put it into its cell. A change to a routine's parameters changes
// the type of its slot with it, and no signature has to be written twice. Because auto* must
// deduce one type, the routine has to be declared before this list and must not be overloaded.
// Index is not checked against other slots, so two aliases with one number would still compile.
template <uint16_t Index, auto* Default>
using Slot = RoutineSlot<Suite::kBlend, Index, std::remove_pointer_t<decltype(Default)>>;

using BlendSuiteLimit = Slot<0, &::BlendSuiteLimit>;
using ScaleByConstant = Slot<1, &::ScaleByConstant>;
using MaskedNormal = Slot<2, &::MaskedNormal>;
using MaskedNormalConstant = Slot<3, &::MaskedNormalConstant>;
using MaskedNormalConstant3 = Slot<4, &::MaskedNormalConstant3>;
using MaskedNormalConstant4 = Slot<5, &::MaskedNormalConstant4>;
using BitMaskedCopy = Slot<6, &::BitMaskedCopy>;
using MaskedDarken = Slot<7, &::MaskedDarken>;
using MaskedDarkenConstant = Slot<8, &::MaskedDarkenConstant>;
using BitMaskedSet = Slot<9, &::BitMaskedSet>;
using MaskedLighten = Slot<10, &::MaskedLighten>;
using MaskedLightenConstant = Slot<11, &::MaskedLightenConstant>;
using BitMaskedClear = Slot<12, &::BitMaskedClear>;
using RGBMaskedColor = Slot<13, &::RGBMaskedColor>;
using RGBColorConstant = Slot<14, &::RGBColorConstant>;
using RGBColor = Slot<15, &::RGBColor>;
using RGBMaskedHue = Slot<16, &::RGBMaskedHue>;
using RGBHueConstant = Slot<17, &::RGBHueConstant>;
using RGBHue = Slot<18, &::RGBHue>;
using RGBMaskedLuminosity = Slot<19, &::RGBMaskedLuminosity>;
using RGBLuminosityConstant = Slot<20, &::RGBLuminosityConstant>;
using RGBLuminosity = Slot<21, &::RGBLuminosity>;
using MaskedMultiply = Slot<22, &::MaskedMultiply>;
using MaskedMultiplyConstant = Slot<23, &::MaskedMultiplyConstant>;
using Multiply = Slot<24, &::Multiply>;
using MaskedScreen = Slot<25, &::MaskedScreen>;
using MaskedScreenConstant = Slot<26, &::MaskedScreenConstant>;
using Screen = Slot<27, &::Screen>;
using MatteBlackOver = Slot<28, &::MatteBlackOver>;
using MatteWhiteOver = Slot<29, &::MatteWhiteOver>;
using LinearMaskedNormal = Slot<30, &::LinearMaskedNormal>;
using LinearMaskedNormalConstant = Slot<31, &::LinearMaskedNormalConstant>;
using LinearUnmatteBlack = Slot<32, &::LinearUnmatteBlack>;
using LinearUnmatteWhite = Slot<33, &::LinearUnmatteWhite>;
using Maximum = Slot<34, &::Maximum>;
using Minimum = Slot<35, &::Minimum>;
using SetBlendLut = Slot<36, &::SetBlendLut>;
using MultiplyByLut = Slot<37, &::MultiplyByLut>;
using MultiplyByLumLut3 = Slot<38, &::MultiplyByLumLut3>;
using MultiplyByLumLut4 = Slot<39, &::MultiplyByLumLut4>;
using MaskedThresholdCopy = Slot<40, &::MaskedThresholdCopy>;
using MaskedThresholdFill = Slot<41, &::MaskedThresholdFill>;
using DitherThresholdMask = Slot<42, &::DitherThresholdMask>;
using DodgeHighlights = Slot<43, &::DodgeHighlights>;
using BurnShadows = Slot<44, &::BurnShadows>;
using DodgeMidtones = Slot<45, &::DodgeMidtones>;
using BurnMidtones = Slot<46, &::BurnMidtones>;
using LabMaskedHue = Slot<47, &::LabMaskedHue>;
using LabMaskedHueConstant = Slot<48, &::LabMaskedHueConstant>;
using LabHue = Slot<49, &::LabHue>;
using MatteGreyOver = Slot<50, &::MatteGreyOver>;
using WeightedMix = Slot<51, &::WeightedMix>;
using Difference = Slot<52, &::Difference>;
using AddScaled = Slot<53, &::AddScaled>;
using SubtractScaled = Slot<54, &::SubtractScaled>;
using ExclusiveOr = Slot<55, &::ExclusiveOr>;
using RGBMaskedSaturation = Slot<56, &::RGBMaskedSaturation>;
using LabMaskedSaturation = Slot<57, &::LabMaskedSaturation>;
using MaskedOverlay = Slot<58, &::MaskedOverlay>;
using MaskedOverlayConstant = Slot<59, &::MaskedOverlayConstant>;
using Overlay = Slot<60, &::Overlay>;
using MaskedHardLight = Slot<61, &::MaskedHardLight>;
using MaskedHardLightConstant = Slot<62, &::MaskedHardLightConstant>;
using HardLight = Slot<63, &::HardLight>;
using CoverageUnion = Slot<64, &::CoverageUnion>;
using CoverageRemove = Slot<65, &::CoverageRemove>;
using MaskedNormalOpacity = Slot<66, &::MaskedNormalOpacity>;
using MultiplyOpacity = Slot<67, &::MultiplyOpacity>;
using ScreenOpacity = Slot<68, &::ScreenOpacity>;
using UnmatteBlack = Slot<69, &::UnmatteBlack>;
using UnmatteWhite = Slot<70, &::UnmatteWhite>;
using UnmatteGrey = Slot<71, &::UnmatteGrey>;
using OverlayOpacity = Slot<72, &::OverlayOpacity>;
using HardLightOpacity = Slot<73, &::HardLightOpacity>;
using RGBDesaturate = Slot<74, &::RGBDesaturate>;
using RGBSaturate = Slot<75, &::RGBSaturate>;
using MaskedDesaturate = Slot<76, &::MaskedDesaturate>;
using LabSaturate = Slot<77, &::LabSaturate>;
using DivideInPlace = Slot<78, &::DivideInPlace>;
using DivideBlack = Slot<79, &::DivideBlack>;
using DivideWhite = Slot<80, &::DivideWhite>;
using DivideGrey = Slot<81, &::DivideGrey>;
using MaskedSoftLight = Slot<82, &::MaskedSoftLight>;
using MaskedSoftLightConstant = Slot<83, &::MaskedSoftLightConstant>;
using SoftLight = Slot<84, &::SoftLight>;
using SoftLightOpacity = Slot<85, &::SoftLightOpacity>;
using BlendAndShare = Slot<86, &::BlendAndShare>;
using InterpolateByDestWeight = Slot<87, &::InterpolateByDestWeight>;
using MultiplyBlack = Slot<88, &::MultiplyBlack>;
using MultiplyWhite = Slot<89, &::MultiplyWhite>;
using MultiplyGrey = Slot<90, &::MultiplyGrey>;
using NormalKernel = Slot<91, &::NormalKernel>;
using MultiplyKernel = Slot<92, &::MultiplyKernel>;
using ScreenKernel = Slot<93, &::ScreenKernel>;
using OverlayKernel = Slot<94, &::OverlayKernel>;
using HardLightKernel = Slot<95, &::HardLightKernel>;
using SoftLightKernel = Slot<96, &::SoftLightKernel>;
using DifferenceKernel = Slot<97, &::DifferenceKernel>;
using DarkenKernel = Slot<98, &::DarkenKernel>;
using LightenKernel = Slot<99, &::LightenKernel>;
using DissolveKernel = Slot<100, &::DissolveKernel>;
using DodgeHighlightsKernel = Slot<101, &::DodgeHighlightsKernel>;
using DodgeMidtonesKernel = Slot<102, &::DodgeMidtonesKernel>;
using DodgeShadowsKernel = Slot<103, &::DodgeShadowsKernel>;
using BurnHighlightsKernel = Slot<104, &::BurnHighlightsKernel>;
using BurnMidtonesKernel = Slot<105, &::BurnMidtonesKernel>;
using BurnShadowsKernel = Slot<106, &::BurnShadowsKernel>;
using SaturateKernel = Slot<107, &::SaturateKernel>;
using DesaturateKernel = Slot<108, &::DesaturateKernel>;
using MaskZeroToFull = Slot<109, &::MaskZeroToFull>;
using MaskUnionShare = Slot<110, &::MaskUnionShare>;
using MaskMultiply = Slot<111, &::MaskMultiply>;
using MaskMultiplyByLut = Slot<112, &::MaskMultiplyByLut>;
using MaskMultiplyByLumLut3 = Slot<113, &::MaskMultiplyByLumLut3>;
using MaskMultiplyByLumLut4 = Slot<114, &::MaskMultiplyByLumLut4>;
using TableBlendKernel = Slot<115, &::TableBlendKernel>;
using MaskMultiplyStrided = Slot<116, &::MaskMultiplyStrided>;
using MaskDivideStrided = Slot<117, &::MaskDivideStrided>;
using MaskDivideCentredStrided = Slot<118, &::MaskDivideCentredStrided>;
using MaskDivideInverseStrided = Slot<119, &::MaskDivideInverseStrided>;
using MaskZeroToValue = Slot<120, &::MaskZeroToValue>;
using MaskApplyBlendIf1 = Slot<121, &::MaskApplyBlendIf1>;
using MaskApplyBlendIf3 = Slot<122, &::MaskApplyBlendIf3>;
using MaskApplyBlendIf4 = Slot<123, &::MaskApplyBlendIf4>;

}  // namespace blnd

// Puts the default routine into every cell of the blend suite.
void InstallBlendRoutines();
