// Gate primitives as written: each one gate of the gate file, and every
// net by its own name.
module keeps(input a, b, c, d, output y, z, w);
  wire n1, n2;
  nand g1 (n1, a, b, c);
  nor g2 (n2, n1, d);
  xnor g3 (y, n2, a);
  and g4 (z, n1, n2, d);
  not g5 (w, n1);
endmodule
