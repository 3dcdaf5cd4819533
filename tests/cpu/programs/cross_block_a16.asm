; Every line behind 67h.
%define LINE_PREFIX db 0x67
%include "cross_block_moves.inc"
