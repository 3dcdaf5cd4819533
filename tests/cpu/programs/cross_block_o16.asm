; Every line behind 66h.
%define LINE_PREFIX db 0x66
%include "cross_block_moves.inc"
