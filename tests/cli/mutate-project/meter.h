/*
 * Declares Clamp and Scale, the functions meter_test.cpp checks.
 */
#pragma once

int Clamp(int value, int limit);
int Scale(int value, int percent);
