// Majority of three, as structural Verilog: one gate per operator.
module majority (a, b, c, y);
  input a, b, c;
  output y;
  wire ab, bc, ca;
  and g1 (ab, a, b);
  and g2 (bc, b, c);
  and g3 (ca, c, a);
  assign y = ab | bc | ca;
endmodule
