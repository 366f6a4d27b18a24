// A register-to-register path through an inverter and a gate with two
// arcs from one pin (`when`), and an output.
module tiny (clk, a, b, y);
  input clk, a, b;
  output y;
  wire q, n1, n2;
  DFF r1 (.CK(clk), .D(a), .Q(q));
  INV u1 (.A(q), .Y(n1));
  AND2 u2 (.A(n1), .B(b), .Z(n2));
  DFF r2 (.CK(clk), .D(n2), .Q(y));
endmodule
