#pragma once
// Registers every kind of cell this build has with the list page's factory. Called once at
// start, before the first page is built.
void registerCells();

// The parts, one per group of kinds.
void registerControlCells(); // switch, dimmer, colour light (with their popups)
void registerValueCells();   // send value, free value, free control, clock, flex text, icon row, image, start
