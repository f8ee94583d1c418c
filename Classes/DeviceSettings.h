#pragma once
// The shell's answers about the device, as plain functions. Text answers are copies kept for the life of
// the process; null where the platform has no answer.
#include <cstdint>

const char* DeviceAdvertisingIdentifier();
int DeviceAdvertisingTrackingEnabled();
const char* DeviceVendorIdentifier();
const char* DeviceUniqueIdentifier();
const char* DeviceName();
const char* DeviceSystemName();
const char* DeviceSystemVersion();
const char* DeviceMachine();
int DeviceGetProcessorCount();
// The first preferred language of the user defaults' "AppleLanguages", or null.
const char* DeviceLanguage();
int DeviceGeneration();
int DeviceIsGeneration27Or30();
float DeviceDotsPerInch();

// The generation code of a machine identifier (0 when unknown) and the dots per inch of a generation.
int DeviceGenerationFromMachine(const char* machine);
float DotsPerInchForGeneration(int generation);

// Forgets every cached answer (tests).
void ResetDeviceSettingsForTests();
